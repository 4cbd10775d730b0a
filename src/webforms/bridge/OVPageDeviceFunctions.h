#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class OVOrvantaHandlerJS;

// The device functions behind the bridge names "composeEmail", "startQRCodeReader" and
// "uploadFile": the mail composer, the QR code reader and the upload to the server's put-data
// address. They need dialogs and an overlay, so the screen that shows the page makes them and
// gives them to its bridge, whatever kind of bridge it is (web page, eForm, briefing); a bridge
// without them refuses the three names with an error. Owned by the bridge, which they serve;
// main thread only.
class OVPageDeviceFunctions
{
public:
    virtual ~OVPageDeviceFunctions() = default;

    // Writes the message and hands it to the mail program; attachments are files of the bridge's
    // working folder (bridge.readDataFromFile). False with the error when nothing was handed over.
    virtual bool composeEmail(OVOrvantaHandlerJS &bridge, const QStringList &recipients, const QString &subject,
                              const QString &body, const QVariantMap &attachments, OVError *error) = 0;
    // Opens the reader; it answers through bridge.qrCodeReaderDidScan or qrCodeReaderDidCancel.
    // False when no reader could be opened (the bridge then answers as for a cancel).
    virtual bool startQRCodeReader(OVOrvantaHandlerJS &bridge) = 0;
    // Uploads the named file of the working folder or the content; the completion gets the error,
    // none when the server confirmed the upload. It is always called, perhaps later.
    virtual void uploadFile(OVOrvantaHandlerJS &bridge, const QString &fileName, const QString &uploadFileName,
                            const QVariant &content, const QString &type,
                            std::function<void(const std::optional<OVError> &error)> completion) = 0;
};
