#pragma once

#include <QString>
#include <functional>

// The filled-forms commands of the transfer peer: a briefing with one XML form (document "F1",
// topic "NOTAM_FORM", file "form.xml" and its template "form.tpl.xml", briefing "BP1" at
// "S/B.eff") in the peer's own store, its own peer-to-peer store and the form data manager with
// the real hidden page.
// Commands: forms-open OWN_DISCOVERY_PORT TARGET_DISCOVERY_PORT, forms-file, forms-write KEY VALUE.
// Events: forms-ready, forms-merged 0|1 BASE64, forms-file BASE64, forms-written 0|1, forms-error TEXT.
// Returns false for a command that is not one of these.
bool runTransferPeerFormsCommand(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent);
