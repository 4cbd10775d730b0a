#pragma once

#include <QByteArray>
#include <QString>

class OVManagedObjectContext;

#include <cstddef>
#include <memory>
#include <cstdint>

// What every fuzz target shares. Targets run in one process for many inputs, on the main thread,
// in an app home of their own that is never the user's: a temporary folder with the XDG folders,
// the file backend of the secret store and the managed configuration read from a file inside it.
namespace FuzzSupport {

// Once per process: a Qt core application and the temporary app home. Every target calls it
// first for each input; later calls deliver what the previous input left queued for the event
// loop (deferred deletions, queued signals), as the app's loop would between two arrivals.
void initialize();

// The temporary folder that holds the app home; a target may use names of its own inside it.
QString rootPath();
QString path(const QString &relativePath);
// Where the managed configuration is read from.
QString managedConfigurationPath();

// A new main-queue context over a real store file of the app's model in the temporary folder (the
// file is made on first use). A context keeps every object it ever held until it goes away, so a
// target takes a new one for each input.
std::unique_ptr<OVManagedObjectContext> makeStoreContext();

// Writes the bytes to the file, replacing it; false when it cannot be written.
bool writeFile(const QString &filePath, const QByteArray &data);

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
