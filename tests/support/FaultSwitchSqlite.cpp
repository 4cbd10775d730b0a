/*
 * Puts a thin layer over SQLite's default file system, so that a write or a sync can fail on
 * demand while other calls reach the real files. The constructor registers an altered copy of the
 * default as the new default; each open then pairs a wrapper with a real file, and SQLite works
 * through the wrapper's method table, which forwards to the real one. The state is held in
 * file-scope variables shared by the whole process, so the default has to be recorded before the
 * first open and is made the default again at the end.
 */
#include "support/FaultSwitchSqlite.h"

#include "platform/foundation/OVFaultSwitch.h"

#include <sqlite3.h>

namespace {

// A file of the faulting file system: its own header, then the real file of the default one.
struct FaultSqliteFile
{
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_vfs *faultSqliteDefault = nullptr;
sqlite3_vfs faultSqliteVfs;

// The cast holds because base is the first member of FaultSqliteFile, so the pointer SQLite passes
// is also the wrapper's address.
sqlite3_file *faultSqliteReal(sqlite3_file *file)
{
    return reinterpret_cast<FaultSqliteFile *>(file)->real;
}

// Frees the real file even when its close reports an error. The wrapper's own memory belongs to
// SQLite and is not freed here.
int faultSqliteClose(sqlite3_file *file)
{
    sqlite3_file *real = faultSqliteReal(file);
    const int result = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return result;
}

int faultSqliteRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

// A failed write returns before the real file is touched, so none of its bytes arrive.
int faultSqliteWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (OVFaultSwitch::fails(OVFaultSwitch::Step::Write))
        return SQLITE_IOERR_WRITE;
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

// Forwarded without asking the switch, so a truncation goes through even while writes are failing.
int faultSqliteTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xTruncate(real, size);
}

// On failure only the flush is skipped: bytes that earlier writes handed to the real file stay
// there.
int faultSqliteSync(sqlite3_file *file, int flags)
{
    if (OVFaultSwitch::fails(OVFaultSwitch::Step::Sync))
        return SQLITE_IOERR_FSYNC;
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xSync(real, flags);
}

int faultSqliteFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xFileSize(real, size);
}

int faultSqliteLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xLock(real, level);
}

int faultSqliteUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xUnlock(real, level);
}

int faultSqliteCheckReservedLock(sqlite3_file *file, int *reserved)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int faultSqliteFileControl(sqlite3_file *file, int operation, void *argument)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xFileControl(real, operation, argument);
}

int faultSqliteSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xSectorSize(real);
}

int faultSqliteDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

// The shared memory of WAL mode goes straight to the real file and does not ask the switch.
int faultSqliteShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **mapped)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xShmMap(real, region, size, extend, mapped);
}

int faultSqliteShmLock(sqlite3_file *file, int offset, int count, int flags)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xShmLock(real, offset, count, flags);
}

void faultSqliteShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = faultSqliteReal(file);
    real->pMethods->xShmBarrier(real);
}

int faultSqliteShmUnmap(sqlite3_file *file, int deleting)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xShmUnmap(real, deleting);
}

int faultSqliteFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **pages)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xFetch(real, offset, amount, pages);
}

int faultSqliteUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *pages)
{
    sqlite3_file *real = faultSqliteReal(file);
    return real->pMethods->xUnfetch(real, offset, pages);
}

// The entries are positional and must keep the order of sqlite3_io_methods. The leading 3 is the
// interface version, which tells SQLite that the shared-memory and fetch entries may be called
// too.
const sqlite3_io_methods faultSqliteMethods = {
    3,
    faultSqliteClose,
    faultSqliteRead,
    faultSqliteWrite,
    faultSqliteTruncate,
    faultSqliteSync,
    faultSqliteFileSize,
    faultSqliteLock,
    faultSqliteUnlock,
    faultSqliteCheckReservedLock,
    faultSqliteFileControl,
    faultSqliteSectorSize,
    faultSqliteDeviceCharacteristics,
    faultSqliteShmMap,
    faultSqliteShmLock,
    faultSqliteShmBarrier,
    faultSqliteShmUnmap,
    faultSqliteFetch,
    faultSqliteUnfetch,
};

int faultSqliteOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *wrapped = reinterpret_cast<FaultSqliteFile *>(file);
    // SQLite closes a file after a failed open if its methods are set. Null here keeps
    // faultSqliteClose from running on a wrapper without a real file.
    wrapped->base.pMethods = nullptr;
    wrapped->real = static_cast<sqlite3_file *>(sqlite3_malloc(faultSqliteDefault->szOsFile));
    if (!wrapped->real)
        return SQLITE_NOMEM;
    const int result = faultSqliteDefault->xOpen(faultSqliteDefault, name, wrapped->real, flags, outFlags);
    // The forwarders call version 3 methods without checking for them, so a real file with an
    // older table is closed and refused. An open that had returned SQLITE_OK then reports
    // SQLITE_CANTOPEN; an error of the real open is passed on unchanged.
    if (result != SQLITE_OK || !wrapped->real->pMethods || wrapped->real->pMethods->iVersion < 3) {
        if (result == SQLITE_OK && wrapped->real->pMethods)
            wrapped->real->pMethods->xClose(wrapped->real);
        sqlite3_free(wrapped->real);
        wrapped->real = nullptr;
        return result == SQLITE_OK ? SQLITE_CANTOPEN : result;
    }
    wrapped->base.pMethods = &faultSqliteMethods;
    return SQLITE_OK;
}

}

FaultSwitchSqlite::FaultSwitchSqlite()
{
    faultSqliteDefault = sqlite3_vfs_find(nullptr);
    faultSqliteVfs = *faultSqliteDefault;
    // SQLite allocates this many bytes before it calls xOpen, enough for the wrapper alone;
    // faultSqliteOpen allocates the real file separately, at the default's own size.
    faultSqliteVfs.szOsFile = int(sizeof(FaultSqliteFile));
    faultSqliteVfs.zName = "orvanta-fault-switch";
    faultSqliteVfs.pNext = nullptr;
    faultSqliteVfs.xOpen = faultSqliteOpen;
    sqlite3_vfs_register(&faultSqliteVfs, 1);
}

FaultSwitchSqlite::~FaultSwitchSqlite()
{
    sqlite3_vfs_unregister(&faultSqliteVfs);
    sqlite3_vfs_register(faultSqliteDefault, 1);
}
