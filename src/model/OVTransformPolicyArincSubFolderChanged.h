#pragma once

#include <QVariant>

// The migration policy of ArincSubFolder: an older text-valued "changed" becomes the number of
// the current model.
class OVTransformPolicyArincSubFolderChanged
{
public:
    // The text's leading decimal integer, 0 when it has none; no value stays no value.
    static QVariant transformStringNSNumber(const QVariant &text);
};
