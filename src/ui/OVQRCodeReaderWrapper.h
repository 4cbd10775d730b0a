#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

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

// The QR code reader: a screen with the camera's picture where the system has a camera, else a
// picker of a picture of the code (a photo or a screenshot); either reports the text read once,
// or the cancel, to its delegate. The caller presents qrCoderReader() and dismisses it when told.
// Main thread only.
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
    // Stops the camera; nothing more is reported.
    void stopScanning();
    bool isScanning() const { return m_scanning; }

private:
    void report(const QString *text);

    OVQRCodeReaderWrapperDelegate *m_delegate = nullptr;
    std::unique_ptr<OVQRCodeCameraScanner> m_scanner;
    QPointer<QDialog> m_reader;
    bool m_scanning = true;
};
