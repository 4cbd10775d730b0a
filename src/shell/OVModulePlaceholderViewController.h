#pragma once

#include <QWidget>

class QLabel;

// The root screen of a module whose own screens are not part of this build: the module's icon
// and title on the theme's background, so the tab is there and can be bound, badged and chosen.
// The theme is put on when the screen is first shown, not when it is made: the tabs behind the
// first one cost start-up nothing.
class OVModulePlaceholderViewController : public QWidget
{
    Q_OBJECT
public:
    OVModulePlaceholderViewController(const QString &title, const QString &iconName, QWidget *parent = nullptr);
    ~OVModulePlaceholderViewController() override;

    QString titleText() const;
    QString iconName() const { return m_iconName; }
    void applyTheme();

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_iconName;
    QLabel *m_iconLabel;
    QLabel *m_titleLabel;
    QLabel *m_messageLabel;
    int m_observerToken = 0;
    bool m_themed = false;
};
