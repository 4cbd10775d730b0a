/* A library loaded on the first call of one of its functions (cmake/OVLazyLibraries.cmake). */
#pragma once

typedef struct OVLazyLibrary
{
    const char *soname;
    const char *names;              /* every function's name, each ended by a zero byte */
    const unsigned *nameOffsets;    /* where each name starts in names */
    void **slots;                   /* each function's address once looked up, else null */
    void *handle;
    int ownSymbolsFirst;            /* a C library: opened binding its calls to itself first */
} OVLazyLibrary;

__attribute__((visibility("hidden"))) void *ovLazyLibraryResolve(OVLazyLibrary *library, unsigned index);
