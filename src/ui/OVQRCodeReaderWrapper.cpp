#include "webforms/screens/OVQRCodeReaderWrapper.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVQRCodeDecoder.h"
#include "ui/OVQRCodeCameraScanner.h"

#include <QDialog>
#include <QFileDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

OVQRCodeReaderWrapper::OVQRCodeReaderWrapper()
{
    OV_ASSERT_MAIN_THREAD();
}

OVQRCodeReaderWrapper::~OVQRCodeReaderWrapper()
{
    m_scanning = false;
    if (m_reader && !m_reader->parent())
        delete m_reader.data();
}

QDialog *OVQRCodeReaderWrapper::qrCoderReader(QWidget *parent)
{
    if (m_reader)
        return m_reader;
    OVError error;
    m_scanner = OVOnDemandModule::create<OVQRCodeCameraScanner>(&error);
    if (m_scanner && m_scanner->hasCamera()) {
        auto *dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("qrCodeReader"));
        dialog->setWindowTitle(OVLocalizedString("Scan QR Code"));
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        QPointer<OVQRCodeReaderWrapper> self(this);
        layout->addWidget(m_scanner->createScannerView(
            dialog,
            [self](const QString &text) {
                if (self)
                    self->report(&text);
            },
            [self] {
                if (self)
                    self->report(nullptr);
            }));
        m_reader = dialog;
        return dialog;
    }
    if (!m_scanner)
        OVLog::info(QStringLiteral("QR code reader: no camera scanner: %1").arg(error.description()));
    // Without a camera the code is read from a picture of it.
    auto *picker = new QFileDialog(parent, OVLocalizedString("Choose a picture of the QR code"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    picker->setObjectName(QStringLiteral("qrCodeReader"));
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setFileMode(QFileDialog::ExistingFile);
    QPointer<OVQRCodeReaderWrapper> self(this);
    connect(picker, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (!self)
            return;
        OVError decodeError;
        const std::optional<QString> text = OVQRCodeDecoder::decodeFile(path, &decodeError);
        if (!text)
            OVLog::info(QStringLiteral("QR code reader: %1").arg(decodeError.text()));
        const QString scanned = text.value_or(QString());
        self->report(&scanned);
    });
    connect(picker, &QDialog::rejected, this, [self] {
        if (self)
            self->report(nullptr);
    });
    m_reader = picker;
    return picker;
}

void OVQRCodeReaderWrapper::stopScanning()
{
    m_scanning = false;
}

void OVQRCodeReaderWrapper::report(const QString *text)
{
    if (!m_scanning || !m_delegate)
        return;
    if (text)
        m_delegate->readerDidScanString(this, *text, QStringLiteral("org.iso.QRCode"));
    else
        m_delegate->readerDidCancel(this);
}
