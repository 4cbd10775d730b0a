// The camera scanner over Qt Multimedia, in the on-demand module.
#include "core/OVLocalized.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "preferences/OVQRCodeDecoder.h"
#include "ui/OVQRCodeCameraScanner.h"

#include <QCamera>
#include <QCameraDevice>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

// Shows the live camera picture and looks for a QR code in it until one is found, the user cancels
// or the camera fails. Whichever comes first ends the scan through finish, and later events are
// ignored. The view does not close itself; that is left to the callbacks' owner.
class OVMultimediaQRCodeScannerView : public QWidget
{
public:
    // Each callback may be empty, as it is tested before it is called.
    OVMultimediaQRCodeScannerView(QWidget *parent, std::function<void(const QString &)> found,
                                  std::function<void(const QString &)> switched, std::function<void()> cancelled)
        : QWidget(parent), m_found(std::move(found)), m_switched(std::move(switched)), m_cancelled(std::move(cancelled))
    {
        setObjectName(QStringLiteral("qrCodeScannerView"));
        auto *layout = new QVBoxLayout(this);
        auto *video = new QVideoWidget(this);
        auto *hint = new QLabel(OVLocalizedString("Hold the QR code in front of the camera."), this);
        auto *cancel = new QPushButton(OVLocalizedString("Cancel"), this);
        auto *switchCamera = new QPushButton(OVLocalizedString("Switch Camera"), this);
        switchCamera->setObjectName(QStringLiteral("switchCameraButton"));
        auto *torch = new QPushButton(OVLocalizedString("Torch"), this);
        torch->setObjectName(QStringLiteral("torchButton"));
        torch->setCheckable(true);
        auto *buttons = new QHBoxLayout;
        for (QPushButton *button : {cancel, switchCamera, torch}) {
            button->setMinimumHeight(44);
            buttons->addWidget(button);
        }
        layout->addWidget(video, 1);
        layout->addWidget(hint);
        layout->addLayout(buttons);
        // The back camera first, as a scan of a code held out in front wants.
        QCameraDevice device = QMediaDevices::defaultVideoInput();
        // If no camera reports that it faces back, the system's default camera stays chosen.
        for (const QCameraDevice &candidate : QMediaDevices::videoInputs())
            if (candidate.position() == QCameraDevice::BackFace) {
                device = candidate;
                break;
            }
        m_camera = new QCamera(device, this);
        switchCamera->setEnabled(QMediaDevices::videoInputs().size() > 1);
        connect(switchCamera, &QPushButton::clicked, this, [this] {
            // The list is read again at each click, because cameras can be plugged in or removed
            // after the button was set up.
            const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
            if (inputs.size() < 2 || m_done)
                return;
            // The remainder wraps from the last camera to the first: with three cameras, index 2
            // leads to 3 % 3 = 0. If the current camera is no longer listed, indexOf gives -1 and
            // the next one is index 0.
            const qsizetype at = inputs.indexOf(m_camera->cameraDevice());
            const QCameraDevice next = inputs.at((at + 1) % inputs.size());
            m_camera->setCameraDevice(next);
            m_camera->start();
            if (m_switched)
                m_switched(next.description());
        });
        connect(torch, &QPushButton::toggled, this, [this](bool on) {
            // Asked at each toggle, since the camera may have been switched since the last one.
            if (m_camera->isTorchModeSupported(QCamera::TorchOn))
                m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
        });
        m_session.setCamera(m_camera);
        m_session.setVideoOutput(video);
        // Frames are read from the widget's sink; one in a few is decoded so the picture stays fluid.
        QVideoSink *sink = video->videoSink();
        // The timer has to run before the first frame arrives, as the elapsed time of a timer that
        // was not started is undefined.
        m_sinceDecode.start();
        connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // At least 250 ms lie between decodes, so at most four run per second; at 30 frames
            // per second that is about every eighth frame.
            if (m_done || m_sinceDecode.elapsed() < 250)
                return;
            m_sinceDecode.restart();
            // A frame without a readable code gives no text, and scanning goes on.
            if (const std::optional<QString> text = OVQRCodeDecoder::decodeImage(frame.toImage()))
                finish(*text);
        });
        // A camera error ends the scan just as Cancel does, so the caller cannot tell the two
        // apart.
        connect(m_camera, &QCamera::errorOccurred, this, [this] { finish(std::nullopt); });
        connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
        // Started last, so that early frames and errors find their handlers connected.
        m_camera->start();
    }

private:
    // Ends the scan once: a text goes to the found callback, no text means cancelled.
    void finish(const std::optional<QString> &text)
    {
        if (m_done)
            return;
        // Set before the camera is stopped and a callback runs, so that an event or call arriving
        // during either finds the scan already ended.
        m_done = true;
        m_camera->stop();
        if (text && m_found)
            m_found(*text);
        else if (!text && m_cancelled)
            m_cancelled();
    }

    std::function<void(const QString &)> m_found;
    std::function<void(const QString &)> m_switched;
    std::function<void()> m_cancelled;
    // Being a member, the session is destroyed before the camera and the video widget, which are
    // children deleted by the base class.
    QMediaCaptureSession m_session;
    QCamera *m_camera = nullptr;
    QElapsedTimer m_sinceDecode;
    bool m_done = false;
};

class OVMultimediaQRCodeCameraScanner : public OVQRCodeCameraScanner
{
public:
    // Asks the system at each call, so a camera plugged in later is noticed.
    bool hasCamera() const override { return !QMediaDevices::videoInputs().isEmpty(); }
    QWidget *createScannerView(QWidget *parent, std::function<void(const QString &)> found,
                               std::function<void(const QString &)> switched, std::function<void()> cancelled) override
    {
        // The parent, if there is one, owns the new view; otherwise the caller has to delete it.
        return new OVMultimediaQRCodeScannerView(parent, std::move(found), std::move(switched), std::move(cancelled));
    }
};

}

OV_ONDEMAND_PROVIDE(OVQRCodeCameraScanner, OVMultimediaQRCodeCameraScanner)
