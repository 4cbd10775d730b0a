/*
 * Gives each test a real SQLite store in its own temporary home, so that tests can save, reset and
 * fetch again. SetUp works from the bottom up: home, coordinator with the store file, then the
 * context, and subclasses call it before they touch the context.
 */
#pragma once

#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>

#include <memory>

// A real store file in a temporary folder with a main-queue context over it.
class ArincStoreFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator->addSQLiteStore(path(QStringLiteral("store.sqlite")),
                                                OVPersistentStoreCoordinator::JournalMode::WAL, false, &error))
            << error.description().toStdString();
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
    }

    // Runs in reverse order: the context goes before the coordinator it uses, and both before the
    // home that holds the store file.
    void TearDown() override
    {
        context.reset();
        coordinator.reset();
        TestAppHomeFixture::TearDown();
    }

    QString path(const QString &name) const { return appHome().path(name); }

    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};
