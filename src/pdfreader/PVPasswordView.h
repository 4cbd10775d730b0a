#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class PVDocument;
class PVPasswordView;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;

class PVPasswordViewDelegate
{
public:
    virtual ~PVPasswordViewDelegate() = default;
    virtual void passwordViewDidUnlockWithPassword(PVPasswordView *view, const QString &password) = 0;
    virtual void passwordViewDidFailToUnlockWithPassword(PVPasswordView *, const QString &) {}
    // False leaves the document and the panel as they are.
    virtual bool passwordViewShouldUnlockWithPassword(PVPasswordView *, const QString &) { return true; }
    virtual void passwordViewWillUnlockWithPassword(PVPasswordView *, const QString &) {}
};

// The panel that stands in for the pages of a locked document: a lock, a status line and a
// password field with an unlock button beside it. Return or the button tries the field's text on
// the document; a wrong one is told to the delegate and shakes the panel, the text kept. A
// document whose encryption the reader cannot open offers no field and names the filter. The
// password is never logged or kept here. Main thread only.
class PVPasswordView : public QWidget
{
    Q_OBJECT
public:
    explicit PVPasswordView(QWidget *parent = nullptr);
    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    // A different document empties the field and sets the panel up for it.
    void setDocument(const std::shared_ptr<PVDocument> &document);
    void setDelegate(PVPasswordViewDelegate *delegate) { m_delegate = delegate; }
    PVPasswordViewDelegate *delegate() const { return m_delegate; }
    bool shakeOnError() const { return m_shakeOnError; }
    void setShakeOnError(bool shake) { m_shakeOnError = shake; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QLabel *messageLabel() const { return m_statusLabel; }
    QPushButton *unlockButton() const { return m_unlockButton; }
    bool isShaking() const;
    void updatePasswordView();
    // False while the field is hidden.
    bool becomeFirstResponder();
    // Tries the field's text; whether it unlocked the document.
    bool tryUnlock();
    // The unsupported security handler's name of the document, empty when a password opens it.
    static QString encryptionFilterOfDocument(PVDocument *document);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layoutSubviews();
    void centreInSuperview();
    void shake();

    std::shared_ptr<PVDocument> m_document;
    PVPasswordViewDelegate *m_delegate = nullptr;
    bool m_shakeOnError = true;
    QLabel *m_statusLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QPushButton *m_unlockButton = nullptr;
    QPointer<QPropertyAnimation> m_shake;
};
