/*
 * Builds one dialog for reading a QR code, a camera view when a scanner with a camera can be made
 * and otherwise a picture picker, and leads both into the same scannerDid... methods. Those pass
 * an event to the delegate only while m_scanning is true, from construction until stopScanning()
 * or the destructor; nothing sets it back, so a stopped wrapper stays silent. The dialog is held
 * weakly because its parent widget may destroy it first.
 */
#include "ui/OVQRCodeReaderWrapper.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVQRCodeDecoder.h"
#include "ui/OVAlertAction.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVQRCodeCameraScanner.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QFileDialog>
#include <QVBoxLayout>

namespace {
using QRReaderFullScreenTest = std::function<bool()>;
// A function-local static is built on first use, so static initialisation order does not matter.
QRReaderFullScreenTest &qrReaderFullScreenTest()
{
    static QRReaderFullScreenTest test;
    return test;
}
}

OVQRCodeReaderWrapper::OVQRCodeReaderWrapper()
{
    OV_ASSERT_MAIN_THREAD();
}

OVQRCodeReaderWrapper::~OVQRCodeReaderWrapper()
{
    // Cleared before the delete: the callbacks' weak pointer to this object is still set while
    // this destructor body runs, so only the flag keeps a late event from the delegate.
    m_scanning = false;
    if (m_reader && !m_reader->parent())
        delete m_reader.data();
}

void OVQRCodeReaderWrapper::setFullScreenTest(std::function<bool()> test)
{
    qrReaderFullScreenTest() = std::move(test);
}

bool OVQRCodeReaderWrapper::isRunningFullScreen()
{
    // A desktop window is never one of several apps sharing a screen.
    return qrReaderFullScreenTest() ? qrReaderFullScreenTest()() : true;
}

QDialog *OVQRCodeReaderWrapper::qrCoderReader(QWidget *parent)
{
    // An existing reader is returned as it is and parent is ignored. Once its parent has destroyed
    // it, m_reader is null and a new one is built.
    if (m_reader)
        return m_reader;
    OVError error;
    m_scanner = OVOnDemandModule::create<OVQRCodeCameraScanner>(&error);
    // The dialog belongs to parent and can outlive this wrapper, so the callbacks test a weak
    // pointer instead of relying on this.
    QPointer<OVQRCodeReaderWrapper> self(this);
    if (m_scanner && m_scanner->hasCamera()) {
        auto *dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("qrCodeReader"));
        dialog->setWindowTitle(OVLocalizedString("Scan QR Code"));
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_scanner->createScannerView(
            dialog,
            [self](const QString &text) {
                if (self)
                    self->scannerDidRead(text);
            },
            [self](const QString &camera) {
                if (self)
                    self->scannerDidSwitchCamera(camera);
            },
            [self] {
                if (self)
                    self->scannerDidCancel();
            }));
        m_reader = dialog;
        return dialog;
    }
    // A scanner that was made but finds no camera also ends up at the picker, without this log
    // entry.
    if (!m_scanner)
        OVLog::info(QStringLiteral("QR code reader: no camera scanner: %1").arg(error.description()));
    // Without a camera the code is read from a picture of it.
    auto *picker = new QFileDialog(parent, OVLocalizedString("Choose a picture of the QR code"),
                                   OVPhotoLibrary::pickerStartFolder(),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    picker->setObjectName(QStringLiteral("qrCodeReader"));
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setFileMode(QFileDialog::ExistingFile);
    connect(picker, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (!self)
            return;
        OVError decodeError;
        const std::optional<QString> text = OVQRCodeDecoder::decodeFile(path, &decodeError);
        if (!text) {
            // A picture that holds no code is no text: nothing to open and nothing to search.
            OVLog::info(QStringLiteral("QR code reader: %1").arg(decodeError.text()));
            if (self->m_scanning)
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("No QR code found"), QString());
            return;
        }
        self->scannerDidRead(*text);
    });
    connect(picker, &QDialog::rejected, this, [self] {
        if (self)
            self->scannerDidCancel();
    });
    m_reader = picker;
    return picker;
}

void OVQRCodeReaderWrapper::setQrCoderReader(QDialog *reader)
{
    // Without this test, setting the current parentless reader again would delete it and then
    // store a dangling pointer.
    if (m_reader == reader)
        return;
    if (m_reader && !m_reader->parent())
        delete m_reader.data();
    m_reader = reader;
}

void OVQRCodeReaderWrapper::displayFrom(QWidget *viewController)
{
    OV_ASSERT_MAIN_THREAD();
    if (!viewController || !viewController->window())
        return;
    if (!isRunningFullScreen()) {
        OVUIUtilities::showAlertWithTitle(
            OVLocalizedString("Error"),
            OVLocalizedString("You can't take a Photo while your app is running in Slide Over, Split View, or Picture in Picture mode on iPad."),
            QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("OK"), OVAlertAction::Style::Cancel)});
        return;
    }
    QDialog *reader = qrCoderReader(viewController);
    reader->setWindowModality(Qt::WindowModal);
    // open() does not block; the outcome arrives later through the scannerDid... methods.
    reader->open();
}

void OVQRCodeReaderWrapper::stopScanning()
{
    m_scanning = false;
}

void OVQRCodeReaderWrapper::dismiss()
{
    QPointer<QDialog> reader = m_reader;
    // The lambda holds the dialog weakly and the wrapper not at all, so both may be gone by the
    // time it runs.
    OVDispatch::async([reader] {
        // Hidden, not rejected: a rejection would report a cancel.
        if (reader)
            reader->hide();
    });
}

// A read does not end the scan by itself: until stopScanning() is called, further events are still
// passed on.
void OVQRCodeReaderWrapper::scannerDidRead(const QString &text)
{
    if (m_scanning && m_delegate)
        m_delegate->readerDidScanString(this, text, QStringLiteral("org.iso.QRCode"));
}

void OVQRCodeReaderWrapper::scannerDidSwitchCamera(const QString &captureDevice)
{
    if (m_scanning && m_delegate)
        m_delegate->readerDidSwitchCameraToNewCaptureDevice(this, captureDevice);
}

void OVQRCodeReaderWrapper::scannerDidCancel()
{
    if (m_scanning && m_delegate)
        m_delegate->readerDidCancel(this);
}
