#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Picks one file of the transfer area. It shows one folder at a time, starting at
// currentFolderPath (relative to the transfer root), and never leaves the transfer root: ".."
// stops at the root and links that lead outside are not shown. The selection handler gets the
// chosen file's path relative to the transfer root, or an empty text when the user cancels; the
// picker then closes itself (and is deleted).
class OVFilePickerViewController : public QDialog
{
public:
    explicit OVFilePickerViewController(QWidget *parent = nullptr);

    // Relative to the transfer root; empty for the root. A path outside it shows the root.
    QString currentFolderPath() const { return m_currentFolderPath; }
    void setCurrentFolderPath(const QString &relativePath);
    std::function<void(const QString &relativePath)> selectionHandler;

    // Shows the picker without blocking.
    void present();
    // Closes the picker without a choice and without calling the handler.
    void dismissSilently();

    QListWidget *listWidget() const { return m_list; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Makes this the picker that pages open over the bridge (OVTransferFilePicker). Main thread.
    static void installForPages();

protected:
    void reject() override;

private:
    void applyTheme();
    void reloadEntries();
    void activate(QListWidgetItem *item);
    void choose();
    void finish(const QString &relativePath);
    QString rootPath() const;

    QString m_currentFolderPath;
    QLabel *m_title = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_finished = false;
};
