/*
 * Lends the camera to other screens: one function tells whether it may be used now, the other puts
 * its capture view on a sheet and passes on the answer. Both make a camera object of their own for
 * the call.
 */
#include "transfer/area/screens/OVTransferCameraSheet.h"

#include "transfer/area/screens/OVTransferCamera.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

bool OVTransferCameraSheet::isAvailable()
{
    const std::unique_ptr<OVTransferCamera> device = OVTransferCamera::create();
    // Access not yet asked for counts as unavailable; nothing is requested here.
    return device && device->authorizationStatus() == OVTransferCamera::AuthorizationStatus::Authorized;
}

void OVTransferCameraSheet::capture(QWidget *parent, std::function<void(const QImage &photo)> captured)
{
    // This object goes when the function returns, while the sheet stays open: the capture view has
    // to work without it.
    const std::unique_ptr<OVTransferCamera> device = OVTransferCamera::create();
    if (!device) {
        captured({});
        return;
    }
    auto *sheet = new QDialog(parent ? parent->window() : nullptr);
    sheet->setObjectName(QStringLiteral("bookReaderCameraSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guarded(sheet);
    // The capture screen answers once: a photo or a cancel, and the sheet goes.
    QWidget *view = device->createCaptureView(
        sheet,
        [guarded, captured](const QImage &photo) {
            // The answer comes before the close, and its receiver may already have removed the
            // sheet; the guarded pointer is null then.
            captured(photo);
            if (guarded)
                guarded->close();
        },
        [guarded, captured] {
            captured({});
            if (guarded)
                guarded->close();
        });
    layout->addWidget(view);
    if (parent)
        sheet->resize(parent->window()->size());
    sheet->show();
}
