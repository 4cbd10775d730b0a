// The Transfer Area tab's camera over Qt Multimedia, in the on-demand module.
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/media/OVCameraFrameSource.h"
#include "transfer/area/screens/OVTransferCamera.h"
#include "transfer/area/screens/OVTransferCaptureView.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// The default video input, its pictures through a video sink, its photos through an image capture.
class OVMultimediaCameraFrameSource : public OVCameraFrameSource
{
public:
    // The camera, capture and sink are children of this object while the session is a plain
    // member, so on destruction the session goes first and the three parts are still alive when it
    // lets go of them.
    OVMultimediaCameraFrameSource()
    {
        m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
        m_capture = new QImageCapture(this);
        m_sink = new QVideoSink(this);
        m_session.setCamera(m_camera);
        m_session.setImageCapture(m_capture);
        m_session.setVideoSink(m_sink);
        // A signal carrying NoError is dropped, so a camera report reaches failed only for a real
        // error.
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
            if (error != QCamera::NoError)
                Q_EMIT failed(text);
        });
        // Each frame is converted to a QImage here, a cost paid per frame; a frame that cannot be
        // converted arrives as a null image.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) { Q_EMIT frameAvailable(frame.toImage()); });
        connect(m_capture, &QImageCapture::readyForCaptureChanged, this, &OVCameraFrameSource::readyForCaptureChanged);
        connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) { Q_EMIT photoCaptured(image); });
        // Photo errors share the failed signal with camera errors, so a receiver can tell them
        // apart only by the text.
        connect(m_capture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &text) { Q_EMIT failed(text); });
    }
    void start() override { m_camera->start(); }
    void stop() override { m_camera->stop(); }
    bool isReadyForCapture() const override { return m_capture->isReadyForCapture(); }
    // The capture id is ignored; the outcome comes later through photoCaptured or failed.
    void capture() override { m_capture->capture(); }

private:
    QMediaCaptureSession m_session;
    QCamera *m_camera = nullptr;
    QImageCapture *m_capture = nullptr;
    QVideoSink *m_sink = nullptr;
};

class OVMultimediaTransferCamera : public OVTransferCamera
{
public:
    AuthorizationStatus authorizationStatus() const override
    {
        // Judged only by whether a video input exists: with none the answer is Restricted,
        // otherwise Authorized.
        return QMediaDevices::videoInputs().isEmpty() ? AuthorizationStatus::Restricted : AuthorizationStatus::Authorized;
    }
    void requestAccess(std::function<void(bool granted)> answer) override
    {
        const bool granted = authorizationStatus() == AuthorizationStatus::Authorized;
        // No prompt is shown. The result is worked out before the dispatch and captured by value
        // with the callback, so the task does not use this object.
        OVDispatch::async([answer, granted] { answer(granted); });
    }
    QWidget *createCaptureView(QWidget *parent, std::function<void(const QImage &)> captured, std::function<void()> cancelled) override
    {
        // Every view gets its own frame source and owns it, so the default input is looked up
        // afresh each time a view is created.
        return new OVTransferCaptureView(std::make_unique<OVMultimediaCameraFrameSource>(), std::move(captured), std::move(cancelled), parent);
    }
};

}

OV_ONDEMAND_PROVIDE(OVTransferCamera, OVMultimediaTransferCamera)
