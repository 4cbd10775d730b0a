/*
 * Runs one camera from the moment the screen is made until a single answer is given. Frames from
 * the camera are kept and scaled into the preview, while a photo, a cancel and a failure all meet
 * in finish, which stops the camera and calls one of the two callbacks. The done flag set there
 * makes later signals harmless to the answer.
 */
#include "transfer/area/screens/OVTransferCaptureView.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/media/OVCameraFrameSource.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OVTransferCaptureView::OVTransferCaptureView(std::unique_ptr<OVCameraFrameSource> camera, std::function<void(const QImage &)> captured,
                                             std::function<void()> cancelled, QWidget *parent)
    : QWidget(parent), m_camera(std::move(camera)), m_captured(std::move(captured)), m_cancelled(std::move(cancelled))
{
    setObjectName(QStringLiteral("transferCameraView"));
    auto *layout = new QVBoxLayout(this);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("cameraPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(1, 1);
    // A label normally asks for the size of its pixmap. Ignoring that, with a minimum of 1 by 1,
    // lets the layout alone set the size, so a scaled frame can't keep the screen from shrinking.
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_cancel = new QPushButton(OVLocalizedString("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_take = new QPushButton(OVLocalizedString("Take Photo"), this);
    m_take->setObjectName(QStringLiteral("takePhotoButton"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_cancel, m_take}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    layout->addWidget(m_preview, 1);
    layout->addLayout(buttons);
    // The observer below hears only later changes, so the first colours are set by hand, once the
    // buttons exist.
    applyThemeColors();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { applyThemeColors(); });

    connect(m_cancel, &QPushButton::clicked, this, [this] { finish({}); });
    // Without a camera the screen still opens, with Cancel as its one working button. The
    // connections below can then use m_camera unchecked.
    if (!m_camera) {
        m_take->setEnabled(false);
        return;
    }
    m_take->setEnabled(m_camera->isReadyForCapture());
    connect(m_camera.get(), &OVCameraFrameSource::readyForCaptureChanged, this, [this](bool ready) { m_take->setEnabled(ready && !m_done); });
    connect(m_camera.get(), &OVCameraFrameSource::frameAvailable, this, [this](const QImage &frame) {
        m_frame = frame;
        showFrame();
    });
    connect(m_camera.get(), &OVCameraFrameSource::photoCaptured, this, [this](const QImage &photo) { finish(photo); });
    connect(m_camera.get(), &OVCameraFrameSource::failed, this, [this](const QString &reason) {
        OVLog::info(QStringLiteral("Camera: %1").arg(reason));
        finish({});
    });
    connect(m_take, &QPushButton::clicked, this, [this] {
        if (m_done || !m_camera->isReadyForCapture())
            return;
        // One photo per screen: a second press while the first is on its way takes none.
        m_take->setEnabled(false);
        m_camera->capture();
    });
    // Started last, so that a signal sent during the start already finds its connection.
    m_camera->start();
}

OVTransferCaptureView::~OVTransferCaptureView()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this, OVThemeManager::colorSchemaChangedNotification());
    // Destroyed before an answer, the screen stops the camera itself and calls neither callback;
    // after finish the camera has been stopped already.
    if (m_camera && !m_done)
        m_camera->stop();
}

void OVTransferCaptureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Scales the kept frame again, so the picture fits the new size without waiting for the next
    // frame.
    showFrame();
}

void OVTransferCaptureView::showFrame()
{
    if (m_frame.isNull() || m_preview->width() <= 0 || m_preview->height() <= 0)
        return;
    // The whole frame stays visible: 1600 by 1200 in a preview of 400 by 600 becomes 400 by 300.
    m_preview->setPixmap(QPixmap::fromImage(m_frame.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void OVTransferCaptureView::finish(const QImage &photo)
{
    if (m_done)
        return;
    // Set before the camera stops, so a signal it sends while stopping can't bring a second answer
    // or enable the button again.
    m_done = true;
    m_take->setEnabled(false);
    if (m_camera)
        m_camera->stop();
    // A null image means cancelled, even when it came as a captured photo. The callback is the
    // last step, since it may close this screen.
    if (!photo.isNull() && m_captured)
        m_captured(photo);
    else if (photo.isNull() && m_cancelled)
        m_cancelled();
}

void OVTransferCaptureView::applyThemeColors()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeButton(m_cancel);
    theme->customizeFullColoredButton(m_take);
}
