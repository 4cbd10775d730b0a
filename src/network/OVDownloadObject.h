#pragma once

#include <QString>

class OVDownloadObjectDelegate;

// One file to download from the first-generation server: where it goes and its kind
// (0 eForm report, 1 menu XML, 2 link list).
class OVDownloadObject
{
public:
    virtual ~OVDownloadObject() = default;

    virtual QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    virtual QString filePath() const { return m_filePath; }
    void setFilePath(const QString &filePath) { m_filePath = filePath; }
    virtual quint64 type() const { return m_type; }
    void setType(quint64 type) { m_type = type; }
    bool downloadSuccess() const { return m_success; }
    void setDownloadSuccess(bool success) { m_success = success; }
    // Not owned.
    OVDownloadObjectDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVDownloadObjectDelegate *delegate) { m_delegate = delegate; }

    // The transfer of this object has loaded its answer: the delegate hears downloadDidStart.
    void connectionDidFinishLoading();

private:
    QString m_fileName;
    QString m_filePath;
    quint64 m_type = 0;
    bool m_success = false;
    OVDownloadObjectDelegate *m_delegate = nullptr;
};
