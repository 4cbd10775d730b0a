#pragma once

#include <QString>

// The layout of a newer tablet system, where a screen gathers its bar's actions behind one
// button: a switch in the user defaults, on unless set off. The eForms page and the book reader
// both follow it. Main thread only.
namespace OVTabletLayout {

// The user-defaults key (the name the eForms page has always stored it under).
inline QString newTabletLayoutKey() { return QStringLiteral("eFormsNewTabletLayout"); }
bool isNewTabletLayout();
void setNewTabletLayout(bool on);

}
