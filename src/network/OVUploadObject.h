#pragma once

#include <QString>

class OVUploadObjectDelegate;

// One file to upload to the first-generation server. The kinds (eForm report, log file, finalised
// briefing) derive from it and answer their own type, file name and path.
class OVUploadObject
{
public:
    enum Type { EReport = 0, Log = 1, BriefingFinalized = 2, Bug = 3 };

    virtual ~OVUploadObject() = default;

    virtual QString fileName() const { return m_fileName; }
    virtual void setFileName(const QString &fileName) { m_fileName = fileName; }
    virtual QString filePath() const { return m_filePath; }
    virtual void setFilePath(const QString &filePath) { m_filePath = filePath; }
    virtual int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    bool shouldZip() const { return m_shouldZip; }
    void setShouldZip(bool shouldZip) { m_shouldZip = shouldZip; }
    bool uploadSucces() const { return m_uploadSucces; }
    void setUploadSucces(bool succeeded) { m_uploadSucces = succeeded; }
    // Not owned.
    OVUploadObjectDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVUploadObjectDelegate *delegate) { m_delegate = delegate; }

    // The transfer of this object has loaded its answer: the delegate hears uploadDidStart.
    void connectionDidFinishLoading();

private:
    QString m_fileName;
    QString m_filePath;
    int m_type = EReport;
    bool m_shouldZip = false;
    bool m_uploadSucces = false;
    OVUploadObjectDelegate *m_delegate = nullptr;
};
