#pragma once

#include "ui/OVActivityIndicatorView.h"
#include "webforms/bridge/OVPageDeviceFunctions.h"
#include "ui/OVQRCodeReaderWrapper.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

class OVConnection;

// The device functions of the desktop for any page bridge: "composeEmail" writes the message
// through the mail composer, "startQRCodeReader" opens the QR code reader over the screen and
// "uploadFile" sends a file of the working folder (or the page's content) to the server's
// put-data address without blocking the page, showing the upload overlay meanwhile. Made by the
// web page screen for its bridge and owned by the bridge. Main thread only.
class OVWebPageDeviceFunctions : public OVPageDeviceFunctions, public OVQRCodeReaderWrapperDelegate
{
public:
    explicit OVWebPageDeviceFunctions(QWidget *presentingView = nullptr);
    ~OVWebPageDeviceFunctions() override;

    // The screen the reader and the upload overlay are shown over.
    void setPresentingView(QWidget *view) { m_presentingView = view; }

    // Entries beginning with the blind-copy prefix (any case) go without it to "bcc", else those
    // with the copy prefix to "cc", the rest unchanged to "recipients"; the order is kept.
    static QMap<QString, QStringList> extractCategorizedRecipients(const QStringList &entries, const QString &bccPrefix,
                                                                   const QString &ccPrefix);

    bool composeEmail(OVOrvantaHandlerJS &bridge, const QStringList &recipients, const QString &subject, const QString &body,
                      const QVariantMap &attachments, OVError *error) override;
    // The message file the last "composeEmail" wrote.
    QString lastMessagePath() const { return m_lastMessagePath; }

    bool startQRCodeReader(OVOrvantaHandlerJS &bridge) override;
    OVQRCodeReaderWrapper *qrCodeReaderWrapper() const { return m_qrCodeReaderWrapper.get(); }
    void readerDidScanString(OVQRCodeReaderWrapper *reader, const QString &text, const QString &metadataType) override;
    void readerDidCancel(OVQRCodeReaderWrapper *reader) override;

    // The data are the named file of the working folder when the content is missing, null or
    // empty; else the content decoded as strict Base64, or its UTF-8 bytes when it is no Base64.
    // Success needs an HTTP status of 2xx and the server's reply being the MD5 of the data sent
    // (any case). A new upload while one runs fails.
    void uploadFile(OVOrvantaHandlerJS &bridge, const QString &fileName, const QString &uploadFileName, const QVariant &content,
                    const QString &type, std::function<void(const std::optional<OVError> &error)> completion) override;
    // The data an upload sends; none with the "Unknown file data format" error.
    static std::optional<QByteArray> uploadData(const OVOrvantaHandlerJS &bridge, const QString &fileName, const QVariant &content,
                                                OVError *error);
    OVActivityIndicatorView *ovActivityIndicatorView() const { return m_ovActivityIndicatorView; }
    // The highest progress the overlay showed during the last upload (0 to 0.9 while it runs).
    float highestUploadProgress() const { return m_highestProgress; }

private:
    void finishUpload();

    QPointer<QWidget> m_presentingView;
    OVOrvantaHandlerJS *m_readerBridge = nullptr;
    QString m_lastMessagePath;
    std::unique_ptr<OVQRCodeReaderWrapper> m_qrCodeReaderWrapper;
    QPointer<OVActivityIndicatorView> m_ovActivityIndicatorView;
    std::unique_ptr<OVConnection> m_upload;
    QByteArray m_uploadedData;
    QString m_uploadName;
    QElapsedTimer m_uploadClock;
    float m_highestProgress = 0;
    std::function<void(const std::optional<OVError> &)> m_uploadCompletion;
};
