#pragma once

#include <QString>
#include <functional>

// The document collection commands of the transfer peer: a briefing "BP1" (at "S/B.eff") with a
// briefing document of the section "weather" on "metar.txt" and an ARINC document "loose.pdf"
// without briefing documents, its own peer-to-peer store and the briefing documents and ARINC
// documents managers.
// Commands: docs-open OWN_DISCOVERY_PORT TARGET_DISCOVERY_PORT, docs-touch SECONDS TEXT (the
// briefing document's time and file), docs-rows.
// Events: docs-ready, docs-received NAME BASE64, docs-progress FRACTION, docs-updated,
// docs-rows BRIEFING_DOCUMENT_ROWS ARINC_DOCUMENT_ROWS, docs-error TEXT.
// Returns false for a command that is not one of these.
bool runTransferPeerDocumentsCommand(const QString &command, const QString &argument,
                                     const std::function<void(const QString &)> &emitEvent);
