#include "platform/application/OVFontConfigurationLoader.h"

#include <dlfcn.h>

namespace OVFontConfigurationLoader {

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

}
