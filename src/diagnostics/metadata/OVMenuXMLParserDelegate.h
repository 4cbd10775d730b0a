#pragma once

#include "diagnostics/metadata/OVXMLParserDelegate.h"

// What the menu XML parser tells its user; the same operations as every metadata parser.
class OVMenuXMLParserDelegate : public OVXMLParserDelegate
{
};
