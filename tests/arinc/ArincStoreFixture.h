#pragma once

#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>

#include <memory>

// A real store file in a temporary folder with a main-queue context over it.
class ArincStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator->addSQLiteStore(path(QStringLiteral("store.sqlite")),
                                                OVPersistentStoreCoordinator::JournalMode::WAL, false, &error))
            << error.description().toStdString();
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
    }

    void TearDown() override { context.reset(); }

    QString path(const QString &name) const { return home.path(name); }

    TestAppHome home;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};
