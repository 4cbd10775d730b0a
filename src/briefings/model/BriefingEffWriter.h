#pragma once

#include "platform/foundation/OVError.h"

#include <QString>

class ArincEFF;

// Writes a briefing's flight folder to eff.xml from the model, carrying along what the model does
// not read: every child of the root element EFUSUB other than M633Header,
// M633SupplementaryHeader and SubFolder (an operator's extensions, comments and processing
// instructions), taken from the eff.xml the folder was read from (as it came, or as the last
// rewrite kept it), after the model's own children. So the server gets back all it sent plus the
// crew's changes.
//
// The model's file is written beside the target first and merged by streaming, never held whole
// in memory; the target is replaced only once the merge is complete (a failure leaves it as it
// was). A source that is missing or does not parse carries nothing. Any thread; the flight
// folder's context must be usable on it.
class BriefingEffWriter
{
public:
    static bool writeEFF(const ArincEFF *eff, const QString &targetPath, const QString &sourcePath, OVError *error = nullptr);
    // The merge alone: the model's written file with the source's unmodelled root children.
    static bool mergeUnmodelledContent(const QString &modelPath, const QString &sourcePath, const QString &targetPath,
                                       OVError *error = nullptr);
};
