/*
 * Reads fontconfig's configuration and fills Qt's font database on a worker thread, and lets the
 * main thread wait for the reading or ask about the filling. Both sides meet in one shared state:
 * the worker reports that the configuration is read, and the main thread reports whether the
 * application object exists. The expected order is startLoading(), then an ApplicationScope, then
 * waitUntilLoaded() before the first text. If no worker was started, the scope's end and the wait
 * return at once.
 */
#include "platform/application/OVFontConfigurationLoader.h"

#include "platform/foundation/OVMainThread.h"

#include <QFontDatabase>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace OVFontConfigurationLoader {

namespace {

// Leaves Awaited once and never changes again; tellWorker() keeps the first answer.
enum class Application { Awaited, Exists, NotComing };

// Made on the first start, joined by the first wait (or, where nobody waits, at the end of the
// process, which stops a worker still waiting for the application).
struct Worker
{
    // Guards application and read. The done flag is atomic and is checked without it.
    std::mutex mutex;
    // The "any" kind, because its wait accepts a stop token, which a plain condition variable does
    // not.
    std::condition_variable_any changed;
    Application application = Application::Awaited;
    bool read = false;
    std::atomic<bool> done {false};
    // Declared last so that it is destroyed first: its destructor requests a stop and joins while
    // the mutex and condition are still alive.
    std::jthread thread;
};

Worker &worker()
{
    static Worker state;
    return state;
}

void tellWorker(Application application)
{
    Worker &state = worker();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.application != Application::Awaited)
            return;
        state.application = application;
    }
    state.changed.notify_all();
}

void work(const std::stop_token &stop)
{
    Worker &state = worker();
    load();
    bool fill = false;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        // Set under the lock, so waitUntilLoaded() cannot miss the change between its check and
        // its sleep.
        state.read = true;
        state.changed.notify_all();
        // Gives up the lock while it sleeps, and ends on the application's answer or on a stop
        // request.
        state.changed.wait(lock, stop, [&state] { return state.application != Application::Awaited; });
        fill = state.application == Application::Exists && !stop.stop_requested();
    }
    // Any question to the database fills it; the list itself is not needed.
    if (fill)
        QFontDatabase::families();
    // Pairs with the acquire loads, so a thread that sees the flag also sees the work done before
    // it.
    state.done.store(true, std::memory_order_release);
}

}

void load()
{
    // Qt's GUI library links fontconfig, so it is mapped from the start wherever Qt uses it; the
    // app never loads it itself.
    void *library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    using CurrentConfiguration = void *(*)();
    // The returned pointer is not needed: the first call makes fontconfig build its current
    // configuration and keep it.
    if (auto current = reinterpret_cast<CurrentConfiguration>(dlsym(library, "FcConfigGetCurrent")))
        current();
    // Drops only the reference taken above; the library stays mapped for those who loaded it.
    dlclose(library);
}

bool isFamilyInstalled(const QString &family)
{
    void *library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return QFontDatabase::hasFamily(family);
    // The few calls of the library's list of fonts, by their C signatures.
    using PatternCreate = void *(*)();
    using PatternAddString = int (*)(void *, const char *, const unsigned char *);
    using PatternDestroy = void (*)(void *);
    using ObjectSetCreate = void *(*)();
    using ObjectSetAdd = int (*)(void *, const char *);
    using ObjectSetDestroy = void (*)(void *);
    using FontList = void *(*)(void *, void *, void *);
    using FontSetDestroy = void (*)(void *);
    // Mirrors the layout of fontconfig's own FcFontSet, so the order and types of the fields must
    // stay as they are.
    struct FontSet
    {
        int nfont;
        int sfont;
        void **fonts;
    };
    const auto patternCreate = reinterpret_cast<PatternCreate>(dlsym(library, "FcPatternCreate"));
    const auto patternAddString = reinterpret_cast<PatternAddString>(dlsym(library, "FcPatternAddString"));
    const auto patternDestroy = reinterpret_cast<PatternDestroy>(dlsym(library, "FcPatternDestroy"));
    const auto objectSetCreate = reinterpret_cast<ObjectSetCreate>(dlsym(library, "FcObjectSetCreate"));
    const auto objectSetAdd = reinterpret_cast<ObjectSetAdd>(dlsym(library, "FcObjectSetAdd"));
    const auto objectSetDestroy = reinterpret_cast<ObjectSetDestroy>(dlsym(library, "FcObjectSetDestroy"));
    const auto fontList = reinterpret_cast<FontList>(dlsym(library, "FcFontList"));
    const auto fontSetDestroy = reinterpret_cast<FontSetDestroy>(dlsym(library, "FcFontSetDestroy"));
    if (!patternCreate || !patternAddString || !patternDestroy || !objectSetCreate || !objectSetAdd
        || !objectSetDestroy || !fontList || !fontSetDestroy) {
        dlclose(library);
        return QFontDatabase::hasFamily(family);
    }
    bool installed = false;
    void *pattern = patternCreate();
    void *objects = objectSetCreate();
    const QByteArray name = family.toUtf8();
    if (pattern && objects && patternAddString(pattern, "family", reinterpret_cast<const unsigned char *>(name.constData()))
        && objectSetAdd(objects, "family")) {
        // The null configuration means the current one. The returned set belongs to the caller and
        // is freed here.
        if (auto *fonts = static_cast<FontSet *>(fontList(nullptr, pattern, objects))) {
            installed = fonts->nfont > 0;
            fontSetDestroy(fonts);
        }
    }
    if (objects)
        objectSetDestroy(objects);
    if (pattern)
        patternDestroy(pattern);
    dlclose(library);
    return installed;
}

void startLoading()
{
    OV_ASSERT_MAIN_THREAD();
    Worker &state = worker();
    // The done flag matters after the scope has joined the thread: it is no longer joinable then,
    // and a later call would otherwise start a second worker.
    if (!state.thread.joinable() && !state.done.load(std::memory_order_acquire))
        state.thread = std::jthread(work);
}

ApplicationScope::ApplicationScope()
{
    OV_ASSERT_MAIN_THREAD();
    tellWorker(Application::Exists);
}

ApplicationScope::~ApplicationScope()
{
    Worker &state = worker();
    if (!state.thread.joinable())
        return;
    // Without effect once the constructor has said Exists. The join then waits until the worker
    // has finished with the database.
    tellWorker(Application::NotComing);
    state.thread.join();
}

void waitUntilLoaded()
{
    OV_ASSERT_MAIN_THREAD();
    Worker &state = worker();
    if (!state.thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(state.mutex);
    // The condition is tested before sleeping, so a read that ended earlier returns at once.
    state.changed.wait(lock, [&state] { return state.read; });
}

bool databaseIsFilled()
{
    OV_ASSERT_MAIN_THREAD();
    Worker &state = worker();
    return !state.thread.joinable() || state.done.load(std::memory_order_acquire);
}

}
