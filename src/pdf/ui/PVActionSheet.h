#pragma once

#include <QFrame>
#include <QPointer>
#include <QRectF>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A list of choices shown beside what it is about: an optional title, buttons in the order
// added (the destructive one in red), a cancel button last. A button closes the sheet and then
// runs its block; a click outside closes it. It deletes itself when closed and runs its destroy
// block then.
class PVActionSheet : public QFrame
{
    Q_OBJECT
public:
    explicit PVActionSheet(const QString &title = QString(), QWidget *parent = nullptr);
    ~PVActionSheet() override;

    void setTitle(const QString &title);
    QString title() const;
    // style 0 default, 1 cancel, 2 destructive.
    void addButtonWithTitle(const QString &title, int style, std::function<void()> block);
    void setDestructiveButtonWithTitle(const QString &title, std::function<void()> block) { addButtonWithTitle(title, 2, std::move(block)); }
    void setCancelButtonWithTitle(const QString &title, std::function<void()> block);
    void setDestroyBlock(std::function<void()> block) { m_destroyBlock = std::move(block); }
    QStringList buttonTitles() const;
    // Shown below the rect of the view (the whole view for a null rect), kept on the view's screen.
    void presentActionSheetInViewController(QWidget *controller, QWidget *view, const QRectF &rect);
    void dismissAnimated(bool animated);
    // Where it was anchored, in global coordinates.
    QRect anchorRect() const { return m_anchor; }

private:
    QVBoxLayout *m_layout = nullptr;
    QString m_title;
    QString m_cancelTitle;
    std::function<void()> m_cancelBlock;
    std::function<void()> m_destroyBlock;
    QRect m_anchor;
};

// A small alert over a screen: title, message, text fields and buttons; the blocks get the alert.
// Cancel goes last. Deletes itself when closed.
class PVAlertView : public QFrame
{
    Q_OBJECT
public:
    explicit PVAlertView(const QString &title, const QString &message = QString(), QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    void setCancelButtonWithTitle(const QString &title, std::function<void(PVAlertView *)> block);
    void addButtonWithTitle(const QString &title, std::function<void(PVAlertView *)> block);
    QLineEdit *addTextFieldWithConfigurationHandler(const std::function<void(QLineEdit *)> &handler);
    QList<QLineEdit *> textFields() const { return m_textFields; }
    void showOnViewController(QWidget *controller);

private:
    QPushButton *makeButton(const QString &title, std::function<void(PVAlertView *)> block);
    void relayoutButtons();

    QString m_title;
    QString m_message;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_buttons = nullptr;
    QList<QLineEdit *> m_textFields;
    QPushButton *m_cancel = nullptr;
};
