/*
 * Stores, lists, reads and deletes passwords through the static functions of the password store,
 * and checks the error code for each kind of failure. An item is identified by service and account
 * together, so a second write to the same pair replaces the first. Results are optional values or
 * flags, with the reason for a failure delivered through an error object that the caller passes
 * in. The accessibility setting is shared state that affects items written after it changes.
 */
#include "pdf/Helper/PVKeychain.h"
#include "pdf/PVGlobals.h"

#include "support/TestAppHome.h"

#include <gtest/gtest.h>

namespace {

class PVKeychainTest : public TestAppHomeFixture {};

TEST_F(PVKeychainTest, StoreReplaceReadAndDelete)
{
    const QString service = QStringLiteral("Signatures");
    const QString account = QStringLiteral("ZAZUVEda");
    EXPECT_TRUE(PVKeychain::setPassword(QStringLiteral("first"), service, account));
    // Text and raw data share one item: this write replaces the password stored above, which is
    // why the listing below holds a single entry.
    EXPECT_TRUE(PVKeychain::setPasswordData(QByteArrayLiteral("second"), service, account));
    EXPECT_EQ(PVKeychain::passwordForService(service, account), QStringLiteral("second"));
    const auto items = PVKeychain::accountsForService(service);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->first().value(QStringLiteral("acct")), account);

    EXPECT_TRUE(PVKeychain::setPassword(QStringLiteral("other"), QStringLiteral("Other"), QStringLiteral("me")));
    // This listing spans services, so it counts one item under each of the two.
    EXPECT_EQ(PVKeychain::allAccounts()->size(), 2);

    EXPECT_TRUE(PVKeychain::deletePasswordForService(service, account));
    OVError error;
    // From here on the item is gone. Reading it, deleting it again and listing its service all
    // report the same not found code, so a service without items gives a failure and not an empty
    // list.
    EXPECT_FALSE(PVKeychain::passwordDataForService(service, account, &error));
    EXPECT_EQ(error.code(), PVKeychain::kErrorItemNotFound);
    EXPECT_EQ(error.domain(), PVKeychainErrorDomain());
    EXPECT_FALSE(PVKeychain::deletePasswordForService(service, account, &error));
    EXPECT_EQ(error.code(), PVKeychain::kErrorItemNotFound);
    EXPECT_FALSE(PVKeychain::accountsForService(service, &error));
    EXPECT_EQ(error.code(), PVKeychain::kErrorItemNotFound);
}

TEST_F(PVKeychainTest, MissingArgumentsTouchNothing)
{
    struct Case
    {
        const char *service;
        const char *account;
    };
    // Writing, reading and deleting must each refuse every pair with the same code.
    for (const Case c : {Case{"s", ""}, Case{"", "a"}, Case{"", ""}}) {
        OVError error;
        EXPECT_FALSE(PVKeychain::setPassword(QStringLiteral("x"), QString::fromLatin1(c.service), QString::fromLatin1(c.account), &error));
        EXPECT_EQ(error.code(), PVKeychain::kErrorMissingArgument);
        // The error is reset between calls so that a code left by the previous one cannot satisfy
        // the next check.
        error = {};
        EXPECT_FALSE(PVKeychain::passwordDataForService(QString::fromLatin1(c.service), QString::fromLatin1(c.account), &error));
        EXPECT_EQ(error.code(), PVKeychain::kErrorMissingArgument);
        error = {};
        EXPECT_FALSE(PVKeychain::deletePasswordForService(QString::fromLatin1(c.service), QString::fromLatin1(c.account), &error));
        EXPECT_EQ(error.code(), PVKeychain::kErrorMissingArgument);
    }
    // With no item stored the listing has no value, which shows that the refused writes left
    // nothing behind.
    EXPECT_FALSE(PVKeychain::allAccounts());
}

TEST_F(PVKeychainTest, EmptyItemsAndAccessibility)
{
    EXPECT_TRUE(PVKeychain::setPasswordData(QByteArray(""), QStringLiteral("s"), QStringLiteral("empty")));
    // An item can exist and still have no password text. The raw data lookup is the one that tells
    // this apart from a missing item.
    EXPECT_FALSE(PVKeychain::passwordForService(QStringLiteral("s"), QStringLiteral("empty")));
    EXPECT_EQ(PVKeychain::passwordDataForService(QStringLiteral("s"), QStringLiteral("empty")), QByteArray(""));

    EXPECT_TRUE(PVKeychain::setPassword(QStringLiteral("before"), QStringLiteral("s"), QStringLiteral("before")));
    // The setting applies to later writes only, so one item has to be stored before this call and
    // one after it. The first keeps no pdmn attribute and the second carries ak.
    PVKeychain::setAccessibilityType(QString::fromLatin1(PVKeychain::kAccessibleWhenUnlocked));
    EXPECT_TRUE(PVKeychain::setPassword(QStringLiteral("after"), QStringLiteral("s"), QStringLiteral("after")));
    QHash<QString, QVariant> accessibility;
    const auto items = PVKeychain::accountsForService(QStringLiteral("s"));
    ASSERT_TRUE(items);
    for (const QVariantMap &item : *items)
        accessibility.insert(item.value(QStringLiteral("acct")).toString(), item.value(QStringLiteral("pdmn")));
    EXPECT_FALSE(accessibility.value(QStringLiteral("before")).isValid());
    EXPECT_EQ(accessibility.value(QStringLiteral("after")), QStringLiteral("ak"));
}

} // namespace
