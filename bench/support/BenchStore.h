#pragma once

#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QString>
#include <memory>

// A store of the app's model in a file of the benchmark's own, and main-queue contexts over it.
struct BenchStore
{
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;

    explicit BenchStore(const QString &path, bool migrateAutomatically = false)
        : coordinator(std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel()))
    {
        coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, migrateAutomatically);
    }

    std::unique_ptr<OVManagedObjectContext> newContext() const
    {
        auto context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
        return context;
    }
};
