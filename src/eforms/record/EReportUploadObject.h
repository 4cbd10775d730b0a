#pragma once

#include "network/OVUploadObject.h"
#include "network/OVUploadObjectDelegate.h"

#include <QString>

class EReport;

// A filled eForm as the first-generation upload sends it: its archive under the name
// "<server file>#<submitted, UTC>#<user>#<vendor id>.erp". Its own delegate; it does nothing on
// the upload's start and end.
class EReportUploadObject : public OVUploadObject, public OVUploadObjectDelegate
{
public:
    explicit EReportUploadObject(::EReport *report = nullptr);

    ::EReport *eReport() const { return m_eReport; }
    void setEReport(::EReport *report) { m_eReport = report; }

    int type() const override { return OVUploadObject::EReport; }
    QString fileName() const override;
    QString filePath() const override;

    // The four fields joined by "#" with nothing escaped, then ".erp".
    static QString uploadFileName(const QString &serverPath, const QDateTime &submittedDate, const QString &user,
                                  const QString &vendorIdentifier);
    // This installation's identifier in the upload names: a random UUID made once and kept in
    // the settings.
    static QString vendorIdentifier();

private:
    ::EReport *m_eReport = nullptr;
};
