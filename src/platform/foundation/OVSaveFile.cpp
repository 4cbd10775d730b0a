/*
 * Asks the fault switch before handing each write or commit to QSaveFile, and turns a chosen fault
 * into a cancelled save with its own error text.
 */
#include "platform/foundation/OVSaveFile.h"

#include "platform/foundation/OVFaultSwitch.h"

OVSaveFile::OVSaveFile(const QString &name, QObject *parent)
    : QSaveFile(name, parent)
{
}

bool OVSaveFile::commit()
{
    for (const OVFaultSwitch::Step step : {OVFaultSwitch::Step::Sync, OVFaultSwitch::Step::Rename}) {
        if (isOpen() && OVFaultSwitch::fails(step)) {
            cancelWriting();
            // After cancelWriting() this closes and discards the temporary file; the error text
            // follows, since closing may reset it.
            QSaveFile::commit();
            setErrorString(QString::fromLatin1(OVFaultSwitch::describe(step)));
            return false;
        }
    }
    return QSaveFile::commit();
}

qint64 OVSaveFile::writeData(const char *data, qint64 len)
{
    if (OVFaultSwitch::fails(OVFaultSwitch::Step::Write)) {
        cancelWriting();
        setErrorString(QString::fromLatin1(OVFaultSwitch::describe(OVFaultSwitch::Step::Write)));
        return -1;
    }
    return QSaveFile::writeData(data, len);
}
