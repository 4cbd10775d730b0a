#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The revisions of a PDF file: each a block of bytes ending in "startxref", an offset and
// "%%EOF", a later one appended to an earlier one. A save that was ended halfway leaves the file
// with a revision that has no end; readers then go by the last complete one.
//
// Thread contract: any thread; each call works on what it is given.
class OVPDFRevision
{
public:
    static constexpr int kErrorCannotWrite = 1;

    // How many bytes of the device (opened for reading) make up its complete revisions: its size
    // when it ends in a complete revision, or when no earlier end is found (the file then stands
    // as it is, for the readers' own repair); otherwise the end of the last revision whose
    // "startxref" points at a cross-reference section before it.
    static qint64 completeLength(QIODevice &device);
    static qint64 completeLength(const QString &path);

    // The first keptLength bytes of the file at path followed by update, in one step: written to
    // a hidden file beside it, synced to the disk and renamed over the file, then the folder
    // synced, so the file holds either its old bytes or all the new ones whenever the process
    // ends. The file keeps its permissions. False, with the error, when nothing was changed.
    static bool writeGrown(const QString &path, qint64 keptLength, const QByteArray &update, OVError *error = nullptr);
    // The hidden file beside path that writeGrown writes into. A save holds a lock on it while
    // it writes.
    static QString partPath(const QString &path);
    // Removes the hidden file that a save ended before its rename left beside path (a process
    // killed while it wrote), unless a save is writing it now. Called whenever a file is opened.
    static void removeAbandonedPart(const QString &path);
};
