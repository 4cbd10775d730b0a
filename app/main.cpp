// The program: a small launcher that loads the app's library and hands the process to it
// (OVAppMain, src/shell). It links nothing but the C library, so it runs from the first
// millisecond of the process, while the dynamic loader still has the library and Qt to load and
// bind (a good part of a start). That time is put to use: a worker reads the system's font
// configuration meanwhile, which the first text laid out needs and which takes about as long.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>

namespace {

// Says when the launcher started, in the format of the app's start-up steps, where they are asked
// for (ORVANTA_START_UP_STEPS).
void markLauncherStart()
{
    const char *steps = std::getenv("ORVANTA_START_UP_STEPS");
    if (!steps || std::strcmp(steps, "1") != 0)
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("start-up step launcher at %lld ns\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

// The font configuration is read by fontconfig's first call for its current configuration.
void *readFontConfiguration(void *currentConfiguration)
{
    using CurrentConfiguration = void *(*)();
    reinterpret_cast<CurrentConfiguration>(currentConfiguration)();
    return nullptr;
}

pthread_t fontReader;
bool fontReaderStarted = false;

// Handed to the app: returns once the font configuration is read. Main thread only; the first
// call joins the worker, later ones return at once.
void waitForFontConfiguration()
{
    if (fontReaderStarted) {
        fontReaderStarted = false;
        pthread_join(fontReader, nullptr);
    }
}

}

int main(int argc, char *argv[])
{
    markLauncherStart();
    // Qt Multimedia's ffmpeg backend, chosen before any thread starts (the environment is not
    // written while others read it): the GStreamer backend crashes where its plug-ins are
    // missing. A choice made in the environment stands.
    const char *backend = std::getenv("QT_MEDIA_BACKEND");
    if (!backend || !*backend)
        setenv("QT_MEDIA_BACKEND", "ffmpeg", 1);
    // fontconfig is loaded here, before the worker starts: the dynamic loader loads one library at
    // a time, and a worker that loaded it itself would wait for the whole of the app's library.
    // Qt's GUI library links it, so this loads nothing the app would not load anyway.
    if (void *fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY)) {
        if (void *current = dlsym(fontconfig, "FcConfigGetCurrent"))
            fontReaderStarted = pthread_create(&fontReader, nullptr, readFontConfiguration, current) == 0;
    }

    // Found beside the program's library folder (the program's run path), bound as the loader
    // would have bound it at the start, and shared with what the app loads later (its on-demand
    // modules link it).
    void *library = dlopen("liborvanta.so", RTLD_LAZY | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr, "orvanta: the app's library cannot be loaded: %s\n", dlerror());
        return EXIT_FAILURE;
    }
    using RunApp = void (*)(int, char **, void (*)());
    auto run = reinterpret_cast<RunApp>(dlsym(library, "orvanta_run_app"));
    if (!run) {
        std::fprintf(stderr, "orvanta: the app's library has no entry: %s\n", dlerror());
        return EXIT_FAILURE;
    }
    // It ends the process itself.
    run(argc, argv, waitForFontConfiguration);
    return EXIT_FAILURE;
}
