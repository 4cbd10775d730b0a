#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The remark editor of one eForm: a prompt, a text field and a save button. Saving hands the
// field's text (any text, empty included) to the completion and closes the editor; closing it
// hands nothing on. Main thread.
class OVEFormEditViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVEFormEditViewController(QWidget *parent = nullptr);

    QLabel *userRemarkPromptLabel() const { return m_userRemarkPromptLabel; }
    QLineEdit *userRemearkTextField() const { return m_userRemearkTextField; }
    QPushButton *saveButton() const { return m_saveButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    QString remarkText() const { return m_remarkText; }
    void setRemarkText(const QString &text);
    void setCompletionHandler(std::function<void(const QString &)> handler) { m_completionHandler = std::move(handler); }

    virtual void configureView();
    virtual void updateColorScheme();
    void saveAction();
    void closeAction();

private:
    void dismiss();

    QLabel *m_userRemarkPromptLabel = nullptr;
    QLineEdit *m_userRemearkTextField = nullptr;
    QPushButton *m_saveButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QString m_remarkText;
    std::function<void(const QString &)> m_completionHandler;
};
