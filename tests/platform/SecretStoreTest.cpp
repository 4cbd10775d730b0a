/*
 * Runs the file backend of OVSecretStore against a real folder under the test's app home. Tests
 * write through the store and then look at the folder itself: the key file and the .item files are
 * listed, searched for clear text, compared byte for byte, swapped or damaged, and the store is
 * asked again. The fixture's store and folder() name the same place, so a file changed on disk is
 * what the next call meets. The last test goes through the shared instance instead, which has to
 * find that folder by itself.
 */
#include "platform/keychain/OVSecretStore.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives only the permission bits, masked with 0777, so a result compares directly with 0700u or
// 0600u. A path that stat cannot read gives 0, which matches neither.
unsigned modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class SecretStoreTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // folder() asks the app home for its path, so the base fixture is set up first.
        store = OVSecretStore::createFileStore(folder());
    }
    QString folder() const { return appHome().path(QStringLiteral("Library/Keychain")); }
    std::unique_ptr<OVSecretStore> store;
};

TEST_F(SecretStoreTest, RoundTripOverwriteRemoveAndAccounts)
{
    EXPECT_EQ(store->backend(), OVSecretStore::Backend::File);
    OVError error;
    EXPECT_FALSE(store->secret("svc", "alice", &error).has_value());
    EXPECT_TRUE(error.text().isEmpty()); // a missing item is no error

    // The length is given because the data has a zero byte in the middle: p, a, 0, s, s, 0xff make
    // 6 bytes. Without it QByteArray would stop at the zero and hold only "pa".
    const QByteArray binary("pa\0ss\xff", 6);
    ASSERT_TRUE(store->setSecret("svc", "alice", binary, &error)) << error.description().toStdString();
    ASSERT_TRUE(store->setSecret("svc", "bob", "b1"));
    ASSERT_TRUE(store->setSecret("other", "carol", "c1"));
    EXPECT_EQ(store->secret("svc", "alice"), binary);

    ASSERT_TRUE(store->setSecret("svc", "bob", "b2"));
    EXPECT_EQ(store->secret("svc", "bob"), QByteArray("b2"));
    // Carol belongs to "other" and must not show up here. Lists compare by position, so alice has
    // to come before bob.
    EXPECT_EQ(store->accounts("svc"), (QStringList{"alice", "bob"}));

    EXPECT_TRUE(store->removeSecret("svc", "alice"));
    // Removing an item that is already gone counts as success.
    EXPECT_TRUE(store->removeSecret("svc", "alice"));
    EXPECT_FALSE(store->secret("svc", "alice").has_value());
    EXPECT_EQ(store->accounts("svc"), QStringList{"bob"});

    // A second store over the same folder reads what the first wrote.
    EXPECT_EQ(OVSecretStore::createFileStore(folder())->secret("other", "carol"), QByteArray("c1"));
}

TEST_F(SecretStoreTest, FilesArePrivateAndHoldNothingInClear)
{
    const QByteArray secret = "S3cr3t-Value-Never-Plain";
    ASSERT_TRUE(store->setSecret("com.orvanta.login", "pilot.name", secret));
    EXPECT_EQ(modeOf(folder()), 0700u);
    // Hidden files are listed too, so a leftover whose name starts with a dot would raise the
    // count above 2.
    const QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 2) << files.join(',').toStdString(); // the key and one item, no temporary left
    for (const QString &name : files) {
        const QString path = folder() + "/" + name;
        EXPECT_EQ(modeOf(path), 0600u) << name.toStdString();
        const QByteArray bytes = FixtureBuilders::readFile(path);
        // The service and account names must be unreadable as well as the value, and the value
        // must not appear merely encoded as Base64.
        for (const QByteArray &clear : {secret, QByteArray("pilot.name"), QByteArray("com.orvanta.login"),
                                        secret.toBase64()})
            EXPECT_FALSE(bytes.contains(clear)) << name.toStdString();
    }
}

// Start-up sets the same items every launch: the same value leaves the item's file as it was
// (each write seals with a fresh nonce, so a rewrite would change its bytes); a new value is written.
TEST_F(SecretStoreTest, SettingTheSameSecretAgainLeavesTheItemAlone)
{
    ASSERT_TRUE(store->setSecret("svc", "pilot", "same"));
    // The pattern leaves out the key file, so one stored secret gives one entry.
    const QStringList items = QDir(folder()).entryList({"*.item"}, QDir::Files);
    ASSERT_EQ(items.size(), 1);
    const QString path = folder() + "/" + items.first();
    const QByteArray written = FixtureBuilders::readFile(path);

    OVError error;
    ASSERT_TRUE(store->setSecret("svc", "pilot", "same", &error)) << error.description().toStdString();
    EXPECT_EQ(FixtureBuilders::readFile(path), written);
    EXPECT_EQ(store->secret("svc", "pilot"), QByteArray("same"));

    ASSERT_TRUE(store->setSecret("svc", "pilot", "other"));
    EXPECT_NE(FixtureBuilders::readFile(path), written);
    EXPECT_EQ(store->secret("svc", "pilot"), QByteArray("other"));
    // A damaged item is written anew, not kept because its name matches.
    FixtureBuilders::writeFile(path, "{}");
    ASSERT_TRUE(store->setSecret("svc", "pilot", "other"));
    EXPECT_EQ(store->secret("svc", "pilot"), QByteArray("other"));
}

TEST_F(SecretStoreTest, WrongKeyOrMovedItemGivesNoValue)
{
    ASSERT_TRUE(store->setSecret("svc", "a", "first"));
    ASSERT_TRUE(store->setSecret("svc", "b", "second"));

    // An item copied over another one's file does not open under that name.
    const QStringList items = QDir(folder()).entryList({"*.item"}, QDir::Files);
    ASSERT_EQ(items.size(), 2);
    // File names do not tell which account an item belongs to, so the test cannot know whether a
    // or b is overwritten. It only knows that one of them still opens, hence the comparison of the
    // two has_value() results.
    const QByteArray itemA = FixtureBuilders::readFile(folder() + "/" + items[0]);
    FixtureBuilders::writeFile(folder() + "/" + items[1], itemA);
    const auto a = store->secret("svc", "a"), b = store->secret("svc", "b");
    EXPECT_TRUE(a.has_value() != b.has_value());

    // This key is 32 bytes long but not the one the items were sealed with, so reading fails with
    // an error, unlike a missing item, which leaves the error empty.
    FixtureBuilders::writeFile(folder() + "/key", QByteArray(32, 'k'));
    OVError error;
    EXPECT_FALSE(store->secret("svc", "a", &error).has_value());
    EXPECT_FALSE(error.text().isEmpty());
    // Listing accounts needs the right key too: with another one the list is empty.
    EXPECT_TRUE(store->accounts("svc").isEmpty());

    // A damaged key is reported, never silently replaced.
    FixtureBuilders::writeFile(folder() + "/key", "short");
    EXPECT_FALSE(store->setSecret("svc", "c", "x", &error));
    EXPECT_EQ(FixtureBuilders::readFile(folder() + "/key"), QByteArray("short"));
}

using SecretStoreShared = TestAppHomeFixture;

TEST_F(SecretStoreShared, FileBackendLivesInTheAppHome)
{
    OVSecretStore *shared = OVSecretStore::sharedInstance();
    EXPECT_EQ(shared, OVSecretStore::sharedInstance());
    EXPECT_EQ(shared->backend(), OVSecretStore::Backend::File);
    ASSERT_TRUE(shared->setSecret("svc", "acc", "value"));
    EXPECT_TRUE(QFileInfo::exists(appHome().filePath(QStringLiteral("Library/Keychain/key"))));
    // After the reset a new instance is asked, so the value has to come from the files and not
    // from the memory of the first one.
    OVSecretStore::resetSharedInstance();
    EXPECT_EQ(OVSecretStore::sharedInstance()->secret("svc", "acc"), QByteArray("value"));
}

}
