/* The loader behind the stubs that cmake/OVLazyLibraries.cmake generates for a library loaded on
 * first use: the first call of any of its functions opens the library and looks that function up;
 * the stub keeps the address, so later calls cost one indirect jump. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* RTLD_DEEPBIND */
#endif
#include "OVLazyLibraryLoader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

/* The address sanitizer refuses a library opened with its own symbols first. */
#if defined(__SANITIZE_ADDRESS__)
#define OV_OWN_SYMBOLS_FIRST 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OV_OWN_SYMBOLS_FIRST 0
#endif
#endif
#ifndef OV_OWN_SYMBOLS_FIRST
#define OV_OWN_SYMBOLS_FIRST RTLD_DEEPBIND
#endif

void *ovLazyLibraryResolve(OVLazyLibrary *library, unsigned index)
{
    void *handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        /* As if it had been linked: its symbols are global, for libraries loaded after it. Two
         * threads that get here at once both open it; the loader counts it once more, no harm.
         * A C library binds its calls of its own functions to itself before the global scope:
         * they are most of its bindings, and each one would otherwise be looked up in every
         * library the app has loaded (SQLite's take a core two milliseconds, under the loader's
         * lock, which any other thread's dlopen or dlsym waits for). A C++ library binds as
         * linked, so that it shares one copy of every inline variable and type with the app. */
        handle = dlopen(library->soname, RTLD_LAZY | RTLD_GLOBAL | (library->ownSymbolsFirst ? OV_OWN_SYMBOLS_FIRST : 0));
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
