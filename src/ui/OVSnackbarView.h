#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;

// A short message at the bottom of a screen, over its content: an optional icon and a line of
// text on a rounded dark strip. It does not take the focus or block the screen below except
// where it lies.
class OVSnackbarView : public QWidget
{
    Q_OBJECT
public:
    OVSnackbarView(const QString &text, const QIcon &image = QIcon(), QWidget *parent = nullptr);

    QString text() const;
    // Lays the snackbar over the screen (the app's root screen when none is given) and shows it.
    void showOn(QWidget *viewController);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeInHost();

    QLabel *m_iconLabel;
    QLabel *m_textLabel;
};
