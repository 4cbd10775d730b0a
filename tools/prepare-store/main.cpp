// Makes the empty store a first start would make, with the app's own model and schema code, as
// one self-contained file in the folder given (the build's prepared folder): a first start
// copies it into place instead of running the schema's statements (OVPersistency).
//
//   orvanta_prepare_store FOLDER
#include "model/OVDatastoreModel.h"
#include "model/OVPersistency.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "orvanta_prepare_store: %s\n", qPrintable(text));
    return 1;
}

void removeWithSidecars(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}

int main(int argc, char **argv)
{
    if (argc != 2)
        return fail(QStringLiteral("usage: orvanta_prepare_store FOLDER"));
    const QString folder = QFile::decodeName(argv[1]);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("%1 can't be made").arg(folder));
    const QString target = QDir(folder).filePath(OVPersistency::storeFileName());
    // Made beside under a name no start looks for, put in place whole by the rename.
    const QString making = QDir(folder).filePath(QStringLiteral(".") + OVPersistency::storeFileName() + QStringLiteral(".making"));
    removeWithSidecars(making);

    const std::shared_ptr<OVManagedObjectModel> model = OVDatastoreModel::currentModel();
    {
        // Exactly what a first start runs when it finds no store file.
        OVPersistentStoreCoordinator coordinator(model);
        OVError error;
        if (!coordinator.addSQLiteStore(making, OVPersistentStoreCoordinator::JournalMode::WAL, false, &error)) {
            removeWithSidecars(making);
            return fail(QStringLiteral("the store can't be made: %1 (%2)").arg(error.title(), error.text()));
        }
        // Closing the last connection writes the log into the file and removes the log and the
        // shared memory: the file alone is the store.
        if (!coordinator.removeStore(&error)) {
            removeWithSidecars(making);
            return fail(QStringLiteral("the store can't be closed: %1 (%2)").arg(error.title(), error.text()));
        }
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (QFileInfo::exists(making + QLatin1String(suffix))) {
            removeWithSidecars(making);
            return fail(QStringLiteral("the store left %1 beside it").arg(QLatin1String(suffix)));
        }
    }
    OVError error;
    if (!OVPersistentStoreCoordinator::isWholeDatabaseFile(making, &error)) {
        removeWithSidecars(making);
        return fail(QStringLiteral("the store made is not whole: %1 (%2)").arg(error.title(), error.text()));
    }
    if (std::rename(QFile::encodeName(making).constData(), QFile::encodeName(target).constData()) != 0) {
        removeWithSidecars(making);
        return fail(QStringLiteral("%1 can't be put in place").arg(target));
    }
    return 0;
}
