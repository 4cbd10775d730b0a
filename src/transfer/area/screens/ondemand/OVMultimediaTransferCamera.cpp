// The Transfer Area tab's camera over Qt Multimedia, in the on-demand module.
#include "core/OVLocalized.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "transfer/area/screens/OVTransferCamera.h"

#include <QCamera>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

class OVMultimediaTransferCaptureView : public QWidget
{
public:
    OVMultimediaTransferCaptureView(QWidget *parent, std::function<void(const QImage &)> captured, std::function<void()> cancelled)
        : QWidget(parent), m_captured(std::move(captured)), m_cancelled(std::move(cancelled))
    {
        setObjectName(QStringLiteral("transferCameraView"));
        auto *layout = new QVBoxLayout(this);
        auto *video = new QVideoWidget(this);
        auto *cancel = new QPushButton(OVLocalizedString("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        auto *take = new QPushButton(OVLocalizedString("Take Photo"), this);
        take->setObjectName(QStringLiteral("takePhotoButton"));
        auto *buttons = new QHBoxLayout;
        for (QPushButton *button : {cancel, take}) {
            button->setMinimumHeight(44);
            buttons->addWidget(button);
        }
        layout->addWidget(video, 1);
        layout->addLayout(buttons);
        m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
        m_capture = new QImageCapture(this);
        m_session.setCamera(m_camera);
        m_session.setImageCapture(m_capture);
        m_session.setVideoOutput(video);
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
            if (error != QCamera::NoError)
                finish({});
        });
        connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) { finish(image); });
        connect(m_capture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &) { finish({}); });
        connect(take, &QPushButton::clicked, this, [this] {
            if (!m_done && m_capture->isReadyForCapture())
                m_capture->capture();
        });
        connect(cancel, &QPushButton::clicked, this, [this] { finish({}); });
        m_camera->start();
    }

private:
    void finish(const QImage &image)
    {
        if (m_done)
            return;
        m_done = true;
        m_camera->stop();
        if (!image.isNull() && m_captured)
            m_captured(image);
        else if (m_cancelled)
            m_cancelled();
    }

    std::function<void(const QImage &)> m_captured;
    std::function<void()> m_cancelled;
    QMediaCaptureSession m_session;
    QCamera *m_camera = nullptr;
    QImageCapture *m_capture = nullptr;
    bool m_done = false;
};

class OVMultimediaTransferCamera : public OVTransferCamera
{
public:
    AuthorizationStatus authorizationStatus() const override
    {
        return QMediaDevices::videoInputs().isEmpty() ? AuthorizationStatus::Restricted : AuthorizationStatus::Authorized;
    }
    void requestAccess(std::function<void(bool granted)> answer) override
    {
        const bool granted = authorizationStatus() == AuthorizationStatus::Authorized;
        OVDispatch::async([answer, granted] { answer(granted); });
    }
    QWidget *createCaptureView(QWidget *parent, std::function<void(const QImage &)> captured, std::function<void()> cancelled) override
    {
        return new OVMultimediaTransferCaptureView(parent, std::move(captured), std::move(cancelled));
    }
};

}

OV_ONDEMAND_PROVIDE(OVTransferCamera, OVMultimediaTransferCamera)
