#pragma once

#include "ui/OVContextMenuDefaultHandlerDelegate.h"

// The document-version detail screen, as the handler of its rows' menus sees it: nothing beyond
// what every menu's screen is told.
class OVContextMenuDetailVersionHandlerDelegate : public OVContextMenuDefaultHandlerDelegate
{
};
