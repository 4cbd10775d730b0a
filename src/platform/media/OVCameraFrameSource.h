#pragma once

#include <QImage>
#include <QObject>

// A camera as a capture screen uses it: started, it sends the pictures it sees; once ready it
// takes a photo on request, which comes back as photoCaptured; a camera that fails says so once.
// The Qt Multimedia form lives in the on-demand module; tests give their own frames. Main thread.
class OVCameraFrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~OVCameraFrameSource() override = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isReadyForCapture() const = 0;
    // Takes a photo; photoCaptured or failed answers.
    virtual void capture() = 0;

Q_SIGNALS:
    void frameAvailable(const QImage &frame);
    void readyForCaptureChanged(bool ready);
    void photoCaptured(const QImage &photo);
    void failed(const QString &reason);
};
