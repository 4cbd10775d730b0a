#pragma once

// SQLite's writes and syncs through the fault switch (platform/foundation/OVFaultSwitch.h): while
// an instance lives, every database opened goes through a file system of SQLite that asks the
// switch before each write and sync of its files (the database, its journal or WAL) and fails
// the chosen one as a full or failing disk would (SQLITE_IOERR_WRITE, SQLITE_IOERR_FSYNC). Close
// the stores opened meanwhile before it goes. Main thread; one at a time.
class FaultSwitchSqlite
{
public:
    FaultSwitchSqlite();
    ~FaultSwitchSqlite();
    FaultSwitchSqlite(const FaultSwitchSqlite &) = delete;
    FaultSwitchSqlite &operator=(const FaultSwitchSqlite &) = delete;
};
