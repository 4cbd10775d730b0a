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
// runs its block; a click outside closes it. The destroy block runs once as the sheet goes,
// whichever way it goes, and before the chosen button's block (so that block may present anew).
// It deletes itself when closed.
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
    // Runs the block after the destroy block there is now.
    void wrapDestroyBlock(std::function<void()> block);
    QStringList buttonTitles() const;
    // Buttons added, cancel and destructive ones included; 0 after destroy.
    int buttonCount() const { return m_blockCount; }
    // Forgets the blocks' bookkeeping; the buttons shown still work.
    void destroy() { m_blockCount = 0; }
    // Shown below the bar button.
    void presentActionSheetInViewController(QWidget *controller, QWidget *barButton);
    // Shown below the rect of the view (for a null rect: from the view's top-left corner, half the
    // screen wide and high), kept on the view's screen.
    void presentActionSheetInViewController(QWidget *controller, QWidget *view, const QRectF &rect);
    void dismissAnimated(bool animated);
    // Where it was anchored, in global coordinates.
    QRect anchorRect() const { return m_anchor; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void runDestroyBlock();

    QVBoxLayout *m_layout = nullptr;
    QString m_title;
    QString m_cancelTitle;
    std::function<void()> m_cancelBlock;
    std::function<void()> m_destroyBlock;
    bool m_destroyed = false;
    int m_blockCount = 0;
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
    int buttonCount() const;
    // Shown as it is.
    void showOnViewController(QWidget *controller);
    // Shown with one "OK" button that only closes it when it has no button yet.
    void showWithTintColor(const QColor &tintColor, QWidget *controller);
    QColor tintColor() const { return m_tintColor; }
    // Closes it without running any button's block.
    void dismissWithClickedButtonIndex(int index, bool animated);

private:
    QPushButton *makeButton(const QString &title, std::function<void(PVAlertView *)> block);
    void relayoutButtons();

    QString m_title;
    QString m_message;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_buttons = nullptr;
    QList<QLineEdit *> m_textFields;
    QPushButton *m_cancel = nullptr;
    QColor m_tintColor;
};
