#pragma once

#include <QSaveFile>

// A QSaveFile whose writes, sync and rename ask the fault switch first (OVFaultSwitch, test
// builds only): the app's own files are written through it, so a test can fail any one step of a
// save. A failed write cancels the file, as QSaveFile does after a write the system refused, so
// its commit() fails too and the file on disk stays as it was.
class OVSaveFile : public QSaveFile
{
public:
    explicit OVSaveFile(const QString &name, QObject *parent = nullptr);
    // Hides QSaveFile::commit(): the sync and the rename may fail here first.
    bool commit();

protected:
    qint64 writeData(const char *data, qint64 len) override;
};
