#pragma once

#include "platform/foundation/OVError.h"

#include <QString>

class ArincEFF;

// Writes a briefing's flight folder to eff.xml from the model, carrying along what the model does
// not read: every child of the root element EFUSUB other than the first unprefixed M633Header,
// M633SupplementaryHeader and SubFolder of the folder's namespace (an operator's extensions,
// parts of other namespaces, comments and processing instructions), taken from the eff.xml the
// folder was read from (as it came, or as the last rewrite kept it), after the model's own
// children. So the server gets back all it sent plus the crew's changes.
//
// A UTF-8 source without a document type declaration (the usual one) is carried from its bytes as
// spelt, in the one pass that writes the model's file: the carried elements get the root's
// namespace declarations that they do not make themselves. Any other source is merged token by
// token from the model's file written beside the target. Either way nothing is held whole in
// memory, and the target is replaced only once the file is complete (a failure leaves it as it
// was). A source that is missing or does not parse carries nothing (one that stops parsing, what
// came before). Any thread; the flight folder's context must be usable on it.
class BriefingEffWriter
{
public:
    static bool writeEFF(const ArincEFF *eff, const QString &targetPath, const QString &sourcePath, OVError *error = nullptr);
    // The merge alone: the model's written file with the source's unmodelled root children.
    static bool mergeUnmodelledContent(const QString &modelPath, const QString &sourcePath, const QString &targetPath,
                                       OVError *error = nullptr);
};
