#include "eforms/record/EReportUploadObject.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVDateFormatter.h"
#include "model/EReport.h"
#include "preferences/OVPreferences.h"

#include <QFileInfo>
#include <QMutex>
#include <QUuid>

namespace {
const QString eReportUploadVendorKey = QStringLiteral("eFormsVendorIdentifier");
}

EReportUploadObject::EReportUploadObject(::EReport *report) : m_eReport(report)
{
    setType(OVUploadObject::EReport);
    setDelegate(this);
}

QString EReportUploadObject::filePath() const
{
    return m_eReport ? m_eReport->zipFilePath() : QString();
}

QString EReportUploadObject::fileName() const
{
    if (!m_eReport)
        return {};
    QString user;
    if (OVAuthenticationController *controller = OVAuthenticationController::sharedAuthenticationController())
        user = controller->user();
    return uploadFileName(m_eReport->serverPath(), m_eReport->submittedDate(), user, vendorIdentifier());
}

QString EReportUploadObject::uploadFileName(const QString &serverPath, const QDateTime &submittedDate, const QString &user,
                                            const QString &vendorIdentifier)
{
    // The last component of the server path without its extension; "/" and "\\" both end a folder.
    QString name = serverPath;
    const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name = name.left(dot);
    const QString stamp = submittedDate.isValid() ? OVDateFormatter::eReportUploadDateFormatter().format(submittedDate) : QString();
    return QStringLiteral("%1#%2#%3#%4").arg(name, stamp, user, vendorIdentifier) + QStringLiteral(".erp");
}

QString EReportUploadObject::vendorIdentifier()
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QString identifier = preferences->stringForKey(eReportUploadVendorKey);
    if (QUuid::fromString(identifier).isNull()) {
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        preferences->setString(identifier, eReportUploadVendorKey);
    }
    return identifier;
}
