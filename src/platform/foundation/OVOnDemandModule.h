#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <memory>
#include <typeinfo>

// The heavy Qt libraries (web engine, web channel, Qt Pdf, multimedia, text-to-speech) take
// longer to map and initialise than the whole first screen. The library (liborvanta) does not
// link them; everything that needs them is built into one module, liborvanta_ondemand.so next to
// the library, which is loaded at run time the first time the app asks for one of its parts. So
// the start-up path and the first screen never pay for them, however many screens use them.
//
// The rule: a source file that includes a header of those libraries lives in an `ondemand/`
// folder beneath its subsystem's folder (src/ui/ondemand/, src/pdf/ondemand/,
// src/webforms/screens/ondemand/, ...); the build puts those folders into the module and the
// floors check refuses such an include anywhere else. Each part implements a small interface
// declared outside `ondemand/`, on its folder's floor, and registers itself in its source file:
//
//     OV_ONDEMAND_PROVIDE(OVWebViewTheming, OVWebEngineViewTheming)
//
// The rest of the app asks for a new object behind the interface:
//
//     std::unique_ptr<OVWebViewTheming> theming = OVOnDemandModule::create<OVWebViewTheming>(&error);
//
// which loads the module once and then makes the object with the registered maker. Code inside
// the module may use anything of the library directly; the library never includes a header of
// an `ondemand/` folder.
//
// The web engine shares its GL contexts with the app's windows. That context is made when the
// module loads, not at the app's start (Qt::AA_ShareOpenGLContexts would make it before the first
// paint, a fifth of a second and some 80 MiB with a software GL): a start that shows no web page
// never makes it, and a display without OpenGL gets none, which the module's views then take into
// account.
//
// Thread contract: any thread may ask. The module is loaded once, on the main thread (the heavy
// libraries initialise themselves as they load), and never unloaded: a worker's first ask waits
// for the main thread, so a worker must not be asked while the main thread waits for it (load
// the module on the main thread first where that can happen). The objects made are the
// caller's, with the thread contract of their interface.
class OVOnDemandModule
{
public:
    // Codes of the errors in the domain errorDomain().
    enum ErrorCode {
        ErrorModuleNotLoaded = 1, // the module file is missing or cannot be loaded
        ErrorNotProvided = 2,     // the module loaded but has no maker for the interface
    };
    static QString errorDomain() { return QStringLiteral("OVOnDemandModule"); }

    using Make = void *(*)();

    // A new object implementing Interface, made by the module (loaded first if need be); null,
    // with the error, when the module cannot be loaded or does not provide the interface.
    template <typename Interface>
    static std::unique_ptr<Interface> create(OVError *error = nullptr)
    {
        return std::unique_ptr<Interface>(static_cast<Interface *>(make(typeid(Interface).name(), error)));
    }

    // Loads the module if it is not yet loaded. True when it is loaded.
    static bool load(OVError *error = nullptr);
    static bool isLoaded();
    // Whether the display gave the module an OpenGL context to share with the app's windows, as
    // the web engine draws with, drawn by a graphics chip: known from the module's load on (false
    // before). Without one (none, or a software rasterizer) the module's Qt Quick views draw by
    // software, as they do offscreen.
    static bool hasOpenGL();
    // Where the module is looked for: beside the library that holds this class.
    static QString modulePath();

    // For OV_ONDEMAND_PROVIDE: registers the maker of an interface (the module's parts do this
    // while the module loads). A later registration for the same interface replaces the earlier.
    static bool provide(const char *interfaceName, Make make);

private:
    static void *make(const char *interfaceName, OVError *error);
    static bool loadOnThisThread(OVError *error);
};

// Registers Implementation (default-constructible) as the maker of Interface's objects; written
// once at file scope in the implementation's source file inside an `ondemand/` folder.
#define OV_ONDEMAND_PROVIDE(Interface, Implementation)                                             \
    [[maybe_unused]] static const bool ovOnDemandProvided##Implementation = OVOnDemandModule::provide( \
        typeid(Interface).name(), []() -> void * { return static_cast<Interface *>(new Implementation); });
