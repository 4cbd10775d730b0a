/*
 * Checks OVKeychainItemWrapper together with the secret store that holds its items. A wrapper
 * reads its item from the store, answers from its own memory afterwards and writes the item back
 * when a value changes. The tests therefore look at three places: the wrapper itself, the store
 * through itemExists, and a second wrapper for the same identifier, which shows what was really
 * saved. They also cover attributes that wait for a first value, access groups, damaged records
 * and a reset of an item that cannot be read.
 */
#include "PreferencesFixture.h"

#include "preferences/OVKeychainItemWrapper.h"

using KeychainItemWrapper = PreferencesFixture;
using W = OVKeychainItemWrapper;

namespace {

// Asks the store directly, with the item's identifier as the account, so that values a wrapper
// still remembers cannot hide a missing item.
bool itemExists(const QString &account)
{
    return OVSecretStore::sharedInstance()->secret(W::secretServiceName(), account).has_value();
}

}

TEST_F(KeychainItemWrapper, MissingItemStartsEmptyAndIsCreatedOnlyByAWrite)
{
    // Creating a wrapper and reading from it must not write. The missing item answers with empty
    // texts instead of invalid values, and its generic attribute already carries the identifier.
    W wrapper(W::loginDataIdentifier());
    EXPECT_EQ(wrapper.objectForKey(W::kSecAttrAccount), QVariant(QString("")));
    EXPECT_EQ(wrapper.objectForKey(W::kSecValueData), QVariant(QString("")));
    EXPECT_EQ(wrapper.objectForKey(W::kSecAttrGeneric), QVariant(W::loginDataIdentifier()));
    EXPECT_FALSE(itemExists(W::loginDataIdentifier()));

    wrapper.setObject(W::kSecAttrAccessibleAfterFirstUnlock, W::kSecAttrAccessible);
    wrapper.setObject(W::loginDataIdentifier(), W::kSecAttrService);
    wrapper.setObject("crew1", W::kSecAttrAccount);
    // The letter outside ASCII shows after the restart whether the secret keeps its encoding
    // through the store.
    wrapper.setObject("pässword", W::kSecValueData);
    EXPECT_TRUE(itemExists(W::loginDataIdentifier()));

    // A new wrapper (the next start) reads the item back, secret included.
    restart();
    W loaded(W::loginDataIdentifier());
    EXPECT_EQ(loaded.objectForKey(W::kSecAttrAccount), QVariant("crew1"));
    EXPECT_EQ(loaded.objectForKey(W::kSecValueData), QVariant("pässword"));
    EXPECT_EQ(loaded.objectForKey(W::kSecAttrAccessible), QVariant(W::kSecAttrAccessibleAfterFirstUnlock));
    // The other item is separate.
    W service(W::serviceLoginDataIdentifier());
    EXPECT_EQ(service.objectForKey(W::kSecAttrAccount), QVariant(QString("")));
}

TEST_F(KeychainItemWrapper, EqualValueWritesNothing)
{
    W wrapper(W::serviceLoginDataIdentifier());
    wrapper.setObject("svc", W::kSecAttrAccount);
    ASSERT_TRUE(itemExists(W::serviceLoginDataIdentifier()));
    // The item is removed behind the wrapper's back. If one of the next two calls wrote anything,
    // the item would be back in the store.
    OVSecretStore::sharedInstance()->removeSecret(W::secretServiceName(), W::serviceLoginDataIdentifier());

    wrapper.setObject("svc", W::kSecAttrAccount);
    // An invalid value is ignored: it neither clears the account nor writes, so "svc" is still
    // there below.
    wrapper.setObject(QVariant(), W::kSecAttrAccount);
    EXPECT_FALSE(itemExists(W::serviceLoginDataIdentifier()));
    EXPECT_EQ(wrapper.objectForKey(W::kSecAttrAccount), QVariant("svc"));

    // A value that differs from the remembered one is written, which brings the removed item back.
    wrapper.setObject("svc2", W::kSecAttrAccount);
    EXPECT_TRUE(itemExists(W::serviceLoginDataIdentifier()));
}

TEST_F(KeychainItemWrapper, ResetDeletesTheItemAndKeepsTheIdentity)
{
    {
        W wrapper(W::loginDataIdentifier());
        wrapper.setObject(W::loginDataIdentifier(), W::kSecAttrService);
        wrapper.setObject("crew1", W::kSecAttrAccount);
        wrapper.setObject("secret", W::kSecValueData);
    }
    W loaded(W::loginDataIdentifier());
    loaded.resetKeychainItem();
    EXPECT_FALSE(itemExists(W::loginDataIdentifier()));
    for (const QString &key : {W::kSecAttrAccount, W::kSecAttrLabel, W::kSecAttrDescription, W::kSecValueData})
        EXPECT_EQ(loaded.objectForKey(key), QVariant(QString(""))) << key.toStdString();
    // The service attribute survives the reset, unlike the four values above, so the wrapper still
    // describes the same item.
    EXPECT_EQ(loaded.objectForKey(W::kSecAttrService), QVariant(W::loginDataIdentifier()));

    // The wrapper stays usable after a reset: the next value creates the item again, and a new
    // wrapper finds it.
    loaded.setObject("crew2", W::kSecAttrAccount);
    EXPECT_EQ(W(W::loginDataIdentifier()).objectForKey(W::kSecAttrAccount), QVariant("crew2"));
}

TEST_F(KeychainItemWrapper, AccessGroupsKeepItemsApartAndDamagedItemsReadAsMissing)
{
    W grouped("Item", "group.a");
    grouped.setObject("in-group", W::kSecAttrAccount);
    // The same identifier without the group is a different item, so it must not see the account
    // stored under group.a.
    EXPECT_EQ(W("Item").objectForKey(W::kSecAttrAccount), QVariant(QString("")));
    EXPECT_EQ(W("Item", "group.a").objectForKey(W::kSecAttrAccount), QVariant("in-group"));
    EXPECT_EQ(grouped.genericPasswordQuery().value(W::kSecAttrAccessGroup), QVariant("group.a"));

    // Text that is not a property list counts as a missing item and gives the empty defaults.
    OVSecretStore::sharedInstance()->setSecret(W::secretServiceName(), "Broken", "not a record");
    EXPECT_EQ(W("Broken").objectForKey(W::kSecAttrAccount), QVariant(QString("")));

    // The bytes ff fe are not valid UTF-8. Only the secret falls back to an empty text, while the
    // account from the same record stays readable.
    OVSecretStore::sharedInstance()->setSecret(
        W::secretServiceName(), "Latin1",
        OVPropertyList::write(QVariantMap{{W::kSecAttrAccount, "x"}, {W::kSecValueData, QByteArray("\xff\xfe")}},
                              OVPropertyList::Format::Binary));
    W latin1("Latin1");
    EXPECT_EQ(latin1.objectForKey(W::kSecAttrAccount), QVariant("x"));
    EXPECT_EQ(latin1.objectForKey(W::kSecValueData), QVariant(QString("")));
}

TEST_F(KeychainItemWrapper, ItemAttributesOfAMissingItemWaitForItsFirstValue)
{
    // setItemAttribute remembers an attribute without creating the item, whereas setObject would
    // write it. The reset in between must not drop these attributes, since the first value has to
    // store them.
    W wrapper(W::serviceLoginDataIdentifier());
    wrapper.setItemAttribute(W::kSecAttrAccessibleAfterFirstUnlock, W::kSecAttrAccessible);
    wrapper.setItemAttribute(W::serviceLoginDataIdentifier(), W::kSecAttrService);
    wrapper.resetKeychainItem();
    EXPECT_FALSE(itemExists(W::serviceLoginDataIdentifier()));
    EXPECT_FALSE(wrapper.isStoredInKeychain());

    // The first value writes the attributes with it.
    wrapper.setObject("svc", W::kSecAttrAccount);
    ASSERT_TRUE(wrapper.isStoredInKeychain());
    restart();
    W loaded(W::serviceLoginDataIdentifier());
    EXPECT_EQ(loaded.objectForKey(W::kSecAttrAccessible), QVariant(W::kSecAttrAccessibleAfterFirstUnlock));
    EXPECT_EQ(loaded.objectForKey(W::kSecAttrService), QVariant(W::serviceLoginDataIdentifier()));

    // A stored item takes a changed attribute at once; reset then deletes it.
    loaded.setItemAttribute(QStringLiteral("other"), W::kSecAttrService);
    // Read through a new wrapper, because the loaded one would answer from memory even if nothing
    // had been saved.
    EXPECT_EQ(W(W::serviceLoginDataIdentifier()).objectForKey(W::kSecAttrService), QVariant("other"));
    loaded.resetKeychainItem();
    EXPECT_FALSE(itemExists(W::serviceLoginDataIdentifier()));
    EXPECT_FALSE(loaded.isStoredInKeychain());
}

TEST_F(KeychainItemWrapper, AnItemThatCannotBeReadIsStillDeletedByAReset)
{
    W(W::loginDataIdentifier()).setObject("crew1", W::kSecAttrAccount);
    const QDir keychain(appHome().filePath("Library/Keychain"));
    // Makes sure that exactly one item file exists, so that the empty listing at the end can only
    // come from the reset.
    ASSERT_EQ(keychain.entryList({"*.item"}, QDir::Files).size(), 1);
    // A damaged key: the store cannot read the item, which is not the same as not having it.
    QFile key(keychain.filePath("key"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("damaged");
    key.close();
    // Starts again after the key was overwritten, so that the next wrapper has to work with the
    // damaged key on disk.
    restart();

    W unreadable(W::loginDataIdentifier());
    EXPECT_EQ(unreadable.objectForKey(W::kSecAttrAccount), QVariant(QString("")));
    // The values look like those of a missing item, but the wrapper must still know that something
    // is stored. Otherwise the reset would find nothing to delete and the item would outlive the
    // sign-out.
    EXPECT_TRUE(unreadable.isStoredInKeychain());
    unreadable.resetKeychainItem(); // a sign-out
    // The folder is listed instead of asking the store for the secret, because an item that cannot
    // be read would give no useful answer there.
    EXPECT_EQ(keychain.entryList({"*.item"}, QDir::Files), QStringList());
}
