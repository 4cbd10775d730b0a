#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class OVClockTimer;
class QLabel;

// The one heads-up box of the process for work in progress and short notices: a rounded dark box
// in a frameless tool window of its own over the app, with a spinner, a progress ring or an image
// and an optional status text below. Mask 1 lets touches through to the app; any other blocks
// them (3 dims the screen). An image notice closes by itself after 0.3 s plus 0.06 s per
// character. Posts willDisappearNotification() and didDisappearNotification() (the status under
// "PVProgressHUDStatusUserInfoKey").
// Main thread.
class PVProgressHUD : public QWidget
{
    Q_OBJECT
public:
    enum MaskType : unsigned { MaskNone = 1, MaskClear = 2, MaskBlack = 3, MaskGradient = 4 };
    static QString willDisappearNotification() { return QStringLiteral("PVProgressHUDWillDisappearNotification"); }
    static QString didDisappearNotification() { return QStringLiteral("PVProgressHUDDidDisappearNotification"); }

    static PVProgressHUD *sharedView();
    static void show() { sharedView()->showProgress(-1, QString(), MaskNone); }
    static void showWithStatus(const QString &status) { sharedView()->showProgress(-1, status, MaskNone); }
    static void showProgress(double progress, const QString &status = QString()) { sharedView()->showProgress(progress, status, MaskNone); }
    static void showSuccessWithStatus(const QString &status);
    static void showErrorWithStatus(const QString &status);
    static void showImage(const QImage &image, const QString &status) { sharedView()->showImage(image, status, displayDurationForString(status)); }
    static void setStatus(const QString &status);
    static void popActivity();
    static void dismiss() { sharedView()->dismissHUD(); }
    static bool isVisibleHUD();

    void showProgress(double progress, const QString &status, unsigned maskType);
    void showImage(const QImage &image, const QString &status, double seconds);
    void dismissHUD();

    static double displayDurationForString(const QString &string) { return 0.3 + 0.06 * string.size(); }
    // The box and the label's frame for a status (with an image or not) in the font.
    struct Layout
    {
        QSizeF box;
        QRectF label;
    };
    static Layout layoutForStatus(const QString &status, bool withImage, const QFont &font);

    double progress() const { return m_progress; }
    unsigned maskType() const { return m_maskType; }
    unsigned activityCount() const { return m_activityCount; }
    QString status() const { return m_status; }
    QSizeF boxSize() const { return m_box.size(); }
    bool isShowingImage() const { return !m_image.isNull(); }
    // The deadline of the pending automatic close, in milliseconds from when it was set (0 none).
    qint64 fadeOutMilliseconds() const { return m_fadeOutMs; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PVProgressHUD();
    void updatePosition();

    QRectF m_box;
    QRectF m_labelFrame;
    QString m_status;
    QImage m_image;
    double m_progress = -1;
    unsigned m_maskType = MaskNone;
    unsigned m_activityCount = 0;
    qint64 m_fadeOutMs = 0;
    int m_spin = 0;
    OVClockTimer *m_fadeOut = nullptr;
    QFont m_font;
};
