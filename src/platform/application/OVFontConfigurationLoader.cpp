#include "platform/application/OVFontConfigurationLoader.h"

#include "platform/foundation/OVMainThread.h"

#include <dlfcn.h>
#include <thread>

namespace OVFontConfigurationLoader {

namespace {

// Made on the first start, joined by the first wait (or, where nobody waits, at the end of the
// process).
std::jthread &loaderThread()
{
    static std::jthread thread;
    return thread;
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
    if (auto current = reinterpret_cast<CurrentConfiguration>(dlsym(library, "FcConfigGetCurrent")))
        current();
    dlclose(library);
}

void startLoading()
{
    OV_ASSERT_MAIN_THREAD();
    std::jthread &thread = loaderThread();
    if (!thread.joinable())
        thread = std::jthread(load);
}

void waitUntilLoaded()
{
    OV_ASSERT_MAIN_THREAD();
    std::jthread &thread = loaderThread();
    if (thread.joinable())
        thread.join();
}

}
