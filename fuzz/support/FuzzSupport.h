#pragma once

#include <QByteArray>
#include <QString>

class OVManagedObjectContext;
class OVResponse;

#include <cstddef>
#include <memory>
#include <cstdint>
#include <functional>

// What every fuzz target shares. Targets run in one process for many inputs, on the main thread,
// in an app home of their own that is never the user's: a temporary folder with the XDG folders,
// the file backend of the secret store and the managed configuration read from a file inside it.
namespace FuzzSupport {

// Once per process: a Qt core application and the temporary app home. Every target calls it
// first for each input; later calls first settle what the previous input left behind.
void initialize();
// The same for a target that drives widgets (offscreen): the application is a widget one. Such
// a target calls it from LLVMFuzzerInitialize, before anything else makes the application, and
// initialize() for each input as every target does.
void initializeWithWidgets();

// Waits until the work an input handed to the worker pool has run and delivers what it left
// queued for the event loop (deferred deletions, queued signals), as the app's loop would between
// two arrivals. Work on the pool may hold the last reference to what the input made (a PDF
// provider releasing its pages does), so that is destroyed here, on the pool, and not later.
void settle();

// Before the process ends: settles the last input and tears the application down as the app's
// main does, which stops the worker pool. A process that exited with pool threads still at work
// would have them destroy objects while the exit handlers destroy the statics of the libraries
// those objects use (libqpdf's among them).
void finish();

// The temporary folder that holds the app home; a target may use names of its own inside it.
QString rootPath();
QString path(const QString &relativePath);
// Where the managed configuration is read from.
QString managedConfigurationPath();

// A new main-queue context over a real store file of the app's model in the temporary folder (the
// file is made on first use). A context keeps every object it ever held until it goes away, so a
// target takes a new one for each input.
std::unique_ptr<OVManagedObjectContext> makeStoreContext();

// A context that outlives the input (the shared store's main context, which a target seeds once
// or whose code saves into it, as the app's does) holds its objects in identity-map slots whose
// top bits carry a hash tag, which the leak check does not take for pointers: it would report the
// store's own objects as lost. A target calls this with such a context at the end of each input,
// so that what the context holds is seen as reachable and only what an input lost is reported.
void keepStoreObjectsReachable(OVManagedObjectContext *context);

// A server's answer to a request, as a transfer hands it to its completion before validating it.
// The first byte of the input picks the HTTP status (200, 201, 204, 302, 400, 401, 403, 404, 409,
// 500, 503) or, for 11, a transport failure with no answer; with 0x40 the answer says it is XML
// (otherwise JSON); with 0x80 an empty rest is no body at all rather than an empty one. The rest
// of the input is the body.
OVResponse serverAnswer(const QByteArray &input);
// Whether the status serverAnswer() picked for the input is a success (2xx).
bool answerIsSuccess(const QByteArray &input);

// Turns the event loop until the condition holds; false when the time ran out first.
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

// Writes the bytes to the file, replacing it; false when it cannot be written.
bool writeFile(const QString &filePath, const QByteArray &data);

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Defined only by a target that needs a start of its own; run once, before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
