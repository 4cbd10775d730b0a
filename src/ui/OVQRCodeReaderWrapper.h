#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class OVQRCodeCameraScanner;
class OVQRCodeReaderWrapper;
class QDialog;

class OVQRCodeReaderWrapperDelegate
{
public:
    virtual ~OVQRCodeReaderWrapperDelegate() = default;
    // The text of the code read; empty when the picture held no readable code.
    virtual void readerDidScanString(OVQRCodeReaderWrapper *reader, const QString &text, const QString &metadataType) = 0;
    virtual void readerDidSwitchCameraToNewCaptureDevice(OVQRCodeReaderWrapper *, const QString &) {}
    virtual void readerDidCancel(OVQRCodeReaderWrapper *reader) = 0;
};

// The QR code reader: a screen with the camera's picture where the system has a camera (QR codes
// only, the back camera), else a picker of a picture of the code (a photo or a screenshot);
// either reports the text read, a camera switch or the cancel to its delegate. A picture without
// a readable code (or too large to read) tells the user "No QR code found" and reports nothing.
// The caller shows the reader with displayFrom(), then stops and dismisses it when told. One
// wrapper per scan. Main thread only.
class OVQRCodeReaderWrapper : public QObject
{
    Q_OBJECT
public:
    OVQRCodeReaderWrapper();
    ~OVQRCodeReaderWrapper() override;

    // Not owned; held weakly by the caller's lifetime.
    void setDelegate(OVQRCodeReaderWrapperDelegate *delegate) { m_delegate = delegate; }
    OVQRCodeReaderWrapperDelegate *delegate() const { return m_delegate; }
    // The reader screen, made on first use with the parent; owned by its parent (or by the
    // wrapper without one).
    QDialog *qrCoderReader(QWidget *parent = nullptr);
    // Replaces the reader screen (the wrapper owns one without a parent).
    void setQrCoderReader(QDialog *reader);
    // Shows the reader from the screen, modal, when the app runs full screen; otherwise an alert
    // "Error" says a photo cannot be taken in a shared window, and no reader shows. Without a
    // screen nothing happens.
    void displayFrom(QWidget *viewController);
    // Stops the camera; nothing more is reported.
    void stopScanning();
    bool isScanning() const { return m_scanning; }
    // Takes the reader screen away, queued on the main queue.
    void dismiss();

    // Whether the app runs full screen (the desktop's window always counts as such); tests
    // install their own answer, null restores it.
    static void setFullScreenTest(std::function<bool()> test);
    static bool isRunningFullScreen();

    // The scanner's events, as the camera screen and the picker hand them over.
    void scannerDidRead(const QString &text);
    void scannerDidSwitchCamera(const QString &captureDevice);
    void scannerDidCancel();

private:

    OVQRCodeReaderWrapperDelegate *m_delegate = nullptr;
    std::unique_ptr<OVQRCodeCameraScanner> m_scanner;
    QPointer<QDialog> m_reader;
    bool m_scanning = true;
};
