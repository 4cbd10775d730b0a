#pragma once

#include <QString>
#include <functional>

// The peer program's commands on the briefings this device holds, as its crew would use them.
// definition-store PATH GUID: the definition package stored and unpacked as the synchronisation
//   leaves the definition of that guid, and given to the briefings here that have none; event
//   definition-stored GUID.
// briefing-activate OVID: the flight's current briefing activated as the list's Activate does it
//   ("2" for its master user, "3" otherwise); event briefing-activated OVID STATE.
// briefing-rows: one event briefing-row OVID STATE ORIGIN HASH PACKAGE a briefing, PACKAGE "on"
//   when the package its row names is on this device, "missing" when it is not, "none" when the
//   row names none; then briefing-rows-end.
// briefing-open OVID STATE: the briefing of that flight in that state opened as the list opens
//   it (its package unpacked into its working folder, afresh for one no one edits); event briefing-opened OVID STATE ok, or
//   briefing-opened OVID STATE followed by what the crew would read instead.
// Returns false for a command that is not one of these.
bool transferPeerBriefingRowsCommand(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent);
