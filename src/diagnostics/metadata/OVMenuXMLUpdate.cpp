/*
 * Two routes, one asynchronous and one blocking, bring the server's answer to menuXMLDidLoad,
 * which checks it, stores it if it should replace the file and tells the delegate. m_connection is
 * filled while an asynchronous fetch runs and so doubles as the running flag, while m_backedUp
 * carries the fact of a backup from the start of that fetch to the handler and to stop(). An
 * answer that is unchanged or not well-formed sets no error, so an empty error() does not prove
 * that a new file was written.
 */
#include "diagnostics/metadata/OVMenuXMLUpdate.h"

#include "core/OVDataExtensions.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

OVMenuXMLUpdate::OVMenuXMLUpdate() = default;

OVMenuXMLUpdate::~OVMenuXMLUpdate()
{
    // The connection was given this object as its delegate, so the link is cut before the cancel;
    // nothing the cancel sets off can then reach an object being destroyed.
    if (m_connection) {
        m_connection->setOvConnectionDelegate(nullptr);
        m_connection->cancel();
    }
}

void OVMenuXMLUpdate::updateMenuXML()
{
    // A call during a running fetch is ignored, which also keeps the backup of that fetch from
    // being taken anew.
    if (m_connection)
        return;
    m_error.reset();
    m_isStopping = false;
    // The copy taken now is what stop() puts back: the file as it is before this fetch.
    m_backedUp = QFileInfo::exists(OVPathUtilities::orvantaMenuXMLFilePath()) && OVPathUtilities::backupMenuXml();
    const SOAPRequest request = OVRequestBuilder().getMenuXmlRequest();
    m_connection = OVSOAPConnection::connectionWithRequest(request, this);
    // Here the delegate is called before this method returns, so a caller must be ready for the
    // end before the start seems complete.
    if (!m_connection) {
        m_error = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                          OVLocalizedString("Synchronization Error"));
        if (m_delegate)
            m_delegate->didFinishMenuXMLUpdate(this, m_error);
    }
}

void OVMenuXMLUpdate::ovConnectionDidFinished(OVConnection *connection)
{
    // stop() empties m_connection, so a late call from a stopped connection, or from one that has
    // been replaced, ends here.
    if (!m_connection || connection != m_connection.get())
        return;
    const OVConnection::Outcome outcome = OVConnection::releaseFinished(std::move(m_connection));
    const std::optional<OVError> &connectionError = outcome.error;
    const QByteArray &data = outcome.data;
    if (m_isStopping)
        return;
    if (connectionError) {
        m_error = connectionError;
        if (m_delegate)
            m_delegate->didFinishMenuXMLUpdate(this, m_error);
        return;
    }
    menuXMLDidLoad(data);
}

void OVMenuXMLUpdate::stop()
{
    m_isStopping = true;
    if (!m_connection)
        return;
    // The member is emptied first, so isRunning() is already false during the cancel. Deletion
    // waits for the event loop, because stop() may have been reached from one of the connection's
    // own calls.
    std::unique_ptr<OVSOAPConnection> running = std::move(m_connection);
    running->setOvConnectionDelegate(nullptr);
    running->cancel();
    running.release()->deleteLater();
    if (m_backedUp && !OVPathUtilities::restoreMenuXml())
        qWarning() << "menu XML: the backed-up menu could not be put back";
}

std::optional<QString> OVMenuXMLUpdate::menuXMLHash()
{
    const QString path = OVPathUtilities::orvantaMenuXMLFilePath();
    // A missing file and a failed hash both give no value, which shouldProceedMenuXMLData takes as
    // nothing to compare with.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    const QString hash = OVPathUtilities::menuXmlHash();
    if (hash.isEmpty())
        return std::nullopt;
    return hash;
}

std::optional<OVError> OVMenuXMLUpdate::runSynchronously()
{
    OVMenuXMLUpdate update;
    // The local updater has no delegate, so its outcome leaves through the returned copy of the
    // error alone.
    update.updateMenuXMLSynchronously();
    return update.error();
}

void OVMenuXMLUpdate::updateMenuXMLSynchronously()
{
    m_error.reset();
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_error = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                          QStringLiteral("The menu file is never fetched on the GUI thread."));
        return;
    }
    const SOAPRequest request = OVRequestBuilder().getMenuXmlRequest();
    const std::unique_ptr<OVSOAPConnection> connection = OVSOAPConnection::synchronousConnectionWithRequest(request);
    if (!connection) {
        m_error = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                          OVLocalizedString("Synchronization Error"));
        return;
    }
    m_error = connection->connectionError();
    if (!m_error)
        menuXMLDidLoad(connection->connectionData().value_or(QByteArray()));
    else if (m_delegate)
        m_delegate->didFinishMenuXMLUpdate(this, m_error);
}

void OVMenuXMLUpdate::menuXMLDidLoad(const QByteArray &data)
{
    // The decoded text serves the checks alone; the received bytes are what gets stored. The
    // decoder converts when the QString is built, so hasError() has to be asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    if (decoder.hasError() || text.contains(QLatin1String("<GetMenuXmlResult i:nil=\"true\""))) {
        m_error = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                          OVLocalizedString("Synchronization Error"));
    } else if ((m_backedUp || OVPathUtilities::backupMenuXml()) && shouldProceedMenuXMLData(data)) {
        // Written beside the file and moved over it: a cut never leaves half a menu behind.
        const QString path = OVPathUtilities::orvantaMenuXMLFilePath();
        // QSaveFile does not create missing directories. A short write skips commit(), and the
        // temporary file is then dropped with the old menu untouched.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            qWarning() << "menu XML: storing the new menu failed:" << file.errorString();
            m_error = OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                              file.errorString());
        }
    }
    if (m_delegate)
        m_delegate->didFinishMenuXMLUpdate(this, m_error);
}

bool OVMenuXMLUpdate::shouldProceedMenuXMLData(const QByteArray &data) const
{
    // The hash comparison comes first and spares parsing an unchanged answer.
    const std::optional<QString> stored = menuXMLHash();
    if (stored && *stored == OVDataExtensions::md5HexString(data))
        return false;
    OVError error;
    const OVXMLDocument document(data, 0, &error);
    if (document.isNull())
        qInfo() << "menu XML: the answer is not well-formed and is not stored:" << error.description();
    return !document.isNull();
}
