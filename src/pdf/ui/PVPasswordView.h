#pragma once

#include <QWidget>

#include <memory>

class PVDocument;
class PVPasswordView;
class QLabel;
class QLineEdit;
class QPushButton;

class PVPasswordViewDelegate
{
public:
    virtual ~PVPasswordViewDelegate() = default;
    virtual void passwordViewDidUnlockWithPassword(PVPasswordView *view, const QString &password) = 0;
};

// Asks for the password of a locked document: a field and an unlock button. A wrong password
// keeps the field, says so and selects what was typed; the right one unlocks the document and
// tells the delegate. The password is never logged or kept here. Main thread only.
class PVPasswordView : public QWidget
{
    Q_OBJECT
public:
    explicit PVPasswordView(QWidget *parent = nullptr);
    void setDocument(const std::shared_ptr<PVDocument> &document) { m_document = document; }
    void setDelegate(PVPasswordViewDelegate *delegate) { m_delegate = delegate; }
    PVPasswordViewDelegate *delegate() const { return m_delegate; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QPushButton *unlockButton() const { return m_unlockButton; }
    void becomeFirstResponder();
    // Tries the field's text; whether it unlocked the document.
    bool tryUnlock();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<PVDocument> m_document;
    PVPasswordViewDelegate *m_delegate = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QPushButton *m_unlockButton = nullptr;
};
