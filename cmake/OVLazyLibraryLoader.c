/* The loader behind the stubs that cmake/OVLazyLibraries.cmake generates for a library loaded on
 * first use: the first call of any of its functions opens the library and looks that function up;
 * the stub keeps the address, so later calls cost one indirect jump. */
#include "OVLazyLibraryLoader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

void *ovLazyLibraryResolve(OVLazyLibrary *library, unsigned index)
{
    void *handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        /* As if it had been linked: its symbols are global, for libraries loaded after it. Two
         * threads that get here at once both open it; the loader counts it once more, no harm. */
        handle = dlopen(library->soname, RTLD_LAZY | RTLD_GLOBAL);
        if (!handle) {
            /* The same end as a linked library missing at start, only later. */
            fprintf(stderr, "orvanta: cannot load %s: %s\n", library->soname, dlerror());
            abort();
        }
        __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
    }
    const char *name = library->names + library->nameOffsets[index];
    void *function = dlsym(handle, name);
    if (!function) {
        fprintf(stderr, "orvanta: %s has no function %s\n", library->soname, name);
        abort();
    }
    __atomic_store_n(&library->slots[index], function, __ATOMIC_RELEASE);
    return function;
}
