#pragma once

#include "platform/foundation/OVError.h"

#include <QString>

class EReport;
class OVManagedObjectContext;

// Deletes an eForm so that its record never outlives its files, nor its files its record. The
// record's files (working folder and archives) are moved aside under a ".deleting" name before
// the record is deleted, removed once the delete is saved, and put back when the save fails. An
// interruption between the two (a crash, a power loss) is settled at the next start:
// settleInterruptedDeletions puts files back whose record is still there and removes the rest.
// On the record's context's queue.
class OVEReportDeletion
{
public:
    static QString setAsideSuffix() { return QStringLiteral(".deleting"); }

    // Deletes the record and saves its context; false (with the store's error) when the save
    // failed, the context rolled back and the files back in place.
    static bool deleteEReport(EReport *report, OVError *error = nullptr);
    // Files set aside by a delete that never ended: back to the record that still names them, or
    // removed when no record does.
    static void settleInterruptedDeletions(OVManagedObjectContext *context);
};
