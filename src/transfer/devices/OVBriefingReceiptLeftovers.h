#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

class OVManagedObjectContext;

// What a receipt of a briefing package leaves when the app is killed in its middle: the package
// written into the briefings folder before its record was saved, the hidden folder the package
// was being unzipped into, and packages fetched into the temporary briefings folder (whole or in
// part) that never reached the import. Nothing else ever refers to them, so they would stay for
// good, about twice the package each time.
//
// Only what predates this run of the app goes: a receipt or a download of this run may still be
// writing its files. Run at start-up, when the receivers are made, and after each receipt.
namespace OVBriefingReceiptLeftovers {

// Reads the packages the object store knows (main thread) and removes the rest on a worker.
void sweep();
// The package file names (lower case) that the store's briefings and definitions name.
QSet<QString> knownPackages(OVManagedObjectContext *context);
// The removal itself: files and folders older than `before`, packages not named in `known`
// (file names, lower case). Returns how many entries went.
int remove(const QSet<QString> &known, const QDateTime &before);

}
