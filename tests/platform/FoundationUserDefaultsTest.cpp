/*
 * Exercises OVUserDefaults against real files in a temporary home: values are set through one
 * instance and then checked through a second one opened on the same path, which shows what reached
 * the disk and not just what is in memory. The standard store is shared by the whole process, so
 * tests that change the home or the file underneath call resetStandardUserDefaults() before asking
 * for it again. Change signals are collected in local lists to check their number and order. Other
 * tests cover write batches, registered defaults, suites, damaged files, the managed configuration
 * and writers on several threads.
 */
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "support/TestAppHome.h"

#include <QFile>
#include <QThread>
#include <QTimeZone>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// A fresh app home per test, so the standard store starts empty.
class FoundationUserDefaults : public TestAppHomeFixture
{
protected:
    // Spells out the expected location independently of OVUserDefaults, so a store that moves its
    // file fails the tests instead of taking them along.
    QString preferencesPath(const QString &name) const
    {
        return appHome().filePath("Library/Preferences/" + name);
    }
};

}

TEST_F(FoundationUserDefaults, ValuesPersistAcrossInstancesAndSignalChanges)
{
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->filePath(), preferencesPath("com.orvanta.app.plist"));
    QStringList changed;
    // Without a receiver object the lambda runs directly in the emitting thread, so the list is up
    // to date as soon as a setter returns.
    QObject::connect(defaults, &OVUserDefaults::valueChanged, [&](const QString &key) { changed.append(key); });

    const QDateTime when(QDate(2025, 3, 1), QTime(8, 0), QTimeZone::utc());
    defaults->setString("https://example.invalid", "serverURL");
    defaults->setBool(true, "pushEnabled");
    // Lies below the 32-bit minimum of -2147483648, so any narrowing on the way to the file would
    // show.
    defaults->setInteger(-6000000000LL, "big");
    defaults->setDouble(2.5, "zoom");
    defaults->setObject(when, "lastSync");
    defaults->setObject(QByteArray("\x01\x02", 2), "blob");
    defaults->setObject(QVariantList{"Home", "Briefings"}, "availableModules");
    defaults->setObject(QVariantMap{{"minAppVersion", "2.1"}}, "lastServerStatus");
    defaults->setString("gone", "temporary");
    defaults->removeObjectForKey("temporary");
    // Eight lasting keys, then one set and one removal of "temporary", make ten signals. The
    // removal counts as a change too, and eight keys remain.
    ASSERT_EQ(changed.size(), 10);
    EXPECT_EQ(changed.first(), QStringLiteral("serverURL"));
    EXPECT_EQ(changed.last(), QStringLiteral("temporary"));

    // Written before the setter returned: a second instance on the same file sees everything.
    OVUserDefaults other(defaults->filePath());
    EXPECT_EQ(other.stringForKey("serverURL"), QStringLiteral("https://example.invalid"));
    EXPECT_TRUE(other.boolForKey("pushEnabled"));
    EXPECT_EQ(other.integerForKey("big"), -6000000000LL);
    EXPECT_DOUBLE_EQ(other.doubleForKey("zoom"), 2.5);
    EXPECT_EQ(other.dateForKey("lastSync"), when);
    EXPECT_EQ(other.dataForKey("blob"), QByteArray("\x01\x02", 2));
    EXPECT_EQ(other.arrayForKey("availableModules"), (QVariantList{"Home", "Briefings"}));
    EXPECT_EQ(other.dictionaryForKey("lastServerStatus").value("minAppVersion").toString(), QStringLiteral("2.1"));
    EXPECT_FALSE(other.containsKey("temporary"));
    EXPECT_EQ(other.allKeys().size(), 8);

    // Reads of a missing key or of another kind give the empty value.
    EXPECT_EQ(other.stringForKey("missing"), QString());
    // A plain QVariant conversion would give true for this text, as it does for any string other
    // than an empty one, "0" or "false". The getter therefore has to look at the kind of the
    // stored value.
    EXPECT_FALSE(other.boolForKey("serverURL"));
    EXPECT_TRUE(other.arrayForKey("serverURL").isEmpty());
    EXPECT_FALSE(other.dateForKey("serverURL").isValid());
}

// Inside a batch (nested too) nothing reaches the file, not even an explicit synchronize; the
// last batch to close writes everything once, and what another reader sees then is complete.
TEST_F(FoundationUserDefaults, ABatchWritesTheFileOnceWhenItCloses)
{
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    // Stored before the batch opens, so the reader below can show that it really loaded the file
    // and is not just empty.
    defaults->setObject(QStringLiteral("before"), QStringLiteral("first"));
    {
        const OVUserDefaults::WriteBatch outer(defaults);
        {
            const OVUserDefaults::WriteBatch inner(defaults);
            defaults->setObject(QStringLiteral("a"), QStringLiteral("second"));
            // Reports success although the write is put off; a caller inside a batch cannot take
            // true to mean that the file is up to date.
            EXPECT_TRUE(defaults->synchronize());
        }
        // The inner batch has closed but the outer one has not, so this change must still be held
        // back. Closing an inner batch must not write.
        defaults->setObject(42, QStringLiteral("third"));
        OVUserDefaults reader(defaults->filePath());
        EXPECT_EQ(reader.objectForKey(QStringLiteral("first")), QVariant(QStringLiteral("before")));
        EXPECT_FALSE(reader.containsKey(QStringLiteral("second"))) << "written before the last batch closed";
        EXPECT_EQ(defaults->objectForKey(QStringLiteral("second")), QVariant(QStringLiteral("a"))) << "kept in memory meanwhile";
    }
    // Opened after the outer batch has closed, and expected to find the changes made at both
    // depths.
    OVUserDefaults reader(defaults->filePath());
    EXPECT_EQ(reader.objectForKey(QStringLiteral("second")), QVariant(QStringLiteral("a")));
    // Read through toInt() because integers come back from the file as 64-bit values.
    EXPECT_EQ(reader.objectForKey(QStringLiteral("third")).toInt(), 42);
    // Outside a batch every change is written at once again.
    defaults->setObject(QStringLiteral("after"), QStringLiteral("fourth"));
    EXPECT_EQ(OVUserDefaults(defaults->filePath()).objectForKey(QStringLiteral("fourth")), QVariant(QStringLiteral("after")));
}

TEST_F(FoundationUserDefaults, RegisteredDefaultsFillInWithoutBeingStored)
{
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    defaults->registerDefaults({{"tcpModeEnabled", true}, {"syncInterval", qint64(600)}});
    // Each entry is key, old value, new value, in the order of the signals.
    QList<QVariantList> changes;
    QObject::connect(defaults, &OVUserDefaults::valueDidChange,
                     [&](const QString &key, const QVariant &from, const QVariant &to) { changes.append({key, from, to}); });

    EXPECT_TRUE(defaults->boolForKey("tcpModeEnabled"));
    // The getter falls back on the registered value, while containsKey() answers for stored values
    // only.
    EXPECT_FALSE(defaults->containsKey("tcpModeEnabled"));
    defaults->setBool(false, "tcpModeEnabled");
    defaults->removeObjectForKey("tcpModeEnabled");
    ASSERT_EQ(changes.size(), 2);
    // The old value is the registered true although nothing was stored. The removal then goes from
    // false back to true, because the default shows through again: the signal reports the value a
    // reader sees, not the one on disk.
    EXPECT_EQ(changes[0], (QVariantList{"tcpModeEnabled", true, false}));
    EXPECT_EQ(changes[1], (QVariantList{"tcpModeEnabled", false, true}));
    EXPECT_EQ(defaults->dictionaryRepresentation().value("syncInterval").toLongLong(), 600);

    OVUserDefaults reread(defaults->filePath());
    EXPECT_TRUE(reread.allKeys().isEmpty()) << "registered defaults never reach the file";
}

TEST_F(FoundationUserDefaults, RefusesValuesAPropertyListCannotHold)
{
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    defaults->setString("kept", "key");
    // A list holding an invalid QVariant cannot be written. The setter must drop it whole and
    // leave the earlier value, as storing it would make the following writes of the store fail.
    defaults->setObject(QVariantList{QVariant()}, "key");
    EXPECT_EQ(defaults->stringForKey("key"), QStringLiteral("kept"));
}

TEST_F(FoundationUserDefaults, ResetGivesAFreshStoreForANewHome)
{
    OVUserDefaults::standardUserDefaults()->setString("one", "first");
    const QString otherHome = appHome().path(QStringLiteral("other"));
    // The order matters: the new home has to be in the environment before the reset, and the reset
    // before the next standardUserDefaults(), which would otherwise return the store opened for
    // the old home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(otherHome));
    OVUserDefaults::resetStandardUserDefaults();
    EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey("first"));
    // The slash keeps a neighbouring folder whose name merely begins with "other" from matching.
    EXPECT_TRUE(OVUserDefaults::standardUserDefaults()->filePath().startsWith(otherHome + QLatin1Char('/')));
}

TEST_F(FoundationUserDefaults, SuitesLiveBesideTheStandardFile)
{
    OVUserDefaults *suite = OVUserDefaults::suiteNamed("group.com.orvanta.shared");
    ASSERT_NE(suite, nullptr);
    // The same name must give the same object. Two instances on one file would each hold their own
    // values in memory and could overwrite each other's changes.
    EXPECT_EQ(suite, OVUserDefaults::suiteNamed("group.com.orvanta.shared"));
    suite->setString("v", "k");
    EXPECT_TRUE(QFile::exists(preferencesPath("group.com.orvanta.shared.plist")));
    EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey("k"));

    // A suite name becomes a file name, so an empty name, one with a slash and ".." are refused
    // with a null pointer, which callers have to check for.
    for (const char *bad : {"", "../escape", "a/b", ".."})
        EXPECT_EQ(OVUserDefaults::suiteNamed(bad), nullptr) << bad;
}

TEST_F(FoundationUserDefaults, DamagedFileIsKeptAsideAndTheStoreStartsEmpty)
{
    const QString path = preferencesPath("com.orvanta.app.plist");
    struct Case
    {
        const char *label;
        QByteArray content;
    };
    // The first content cannot be parsed. The second is a well-formed list whose top value is an
    // array, which is of no use to a store of keys.
    const Case cases[] = {
        {"garbage", QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>")},
        {"not a dictionary", OVPropertyList::write(QVariantList{"a"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closed before the reset so that the store finds the full content on disk.
        file.close();

        OVUserDefaults::resetStandardUserDefaults();
        OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
        EXPECT_TRUE(defaults->allKeys().isEmpty());
        // Both passes use the same name, so the second one also shows that an older ".corrupt"
        // file is replaced.
        QFile aside(path + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.content);
        EXPECT_FALSE(QFile::exists(path));

        defaults->setString("fresh", "k");
        // After the damaged file was moved away, new values must go to the usual path again and
        // not to the copy set aside.
        OVUserDefaults again(path);
        EXPECT_EQ(again.stringForKey("k"), QStringLiteral("fresh"));
        QFile::remove(path);
    }
}

TEST_F(FoundationUserDefaults, ManagedConfigurationAbsentEmptyOrFilled)
{
    const QString path = appHome().path("managed.plist");
    OVUserDefaults::setManagedConfigurationPath(path);
    // A missing file gives no value at all, while an empty dictionary in the file gives an empty
    // map. Callers can thus tell an unmanaged device from one managed without settings.
    EXPECT_FALSE(OVUserDefaults::managedConfiguration().has_value());

    ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{}, path));
    auto config = OVUserDefaults::managedConfiguration();
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->isEmpty());

    ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{{"serverURL", "https://ops.example.invalid"}, {"tenant", "ACME"}},
                                          path, OVPropertyList::Format::Binary));
    // The path stays the same and only the content has changed, so the file must be looked at
    // again on each call. It is now in the binary form, which is recognised without being told.
    config = OVUserDefaults::managedConfiguration();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->value("tenant").toString(), QStringLiteral("ACME"));

    // The environment names the file when no path is set in code.
    OVUserDefaults::setManagedConfigurationPath(QString());
    qputenv("ORVANTA_MANAGED_CONFIGURATION", path.toUtf8());
    EXPECT_EQ(OVUserDefaults::managedConfigurationPath(), path);
    EXPECT_TRUE(OVUserDefaults::managedConfiguration().has_value());
    // Also keeps the variable from reaching later tests in the same process.
    qunsetenv("ORVANTA_MANAGED_CONFIGURATION");
    EXPECT_EQ(OVUserDefaults::managedConfigurationPath(), QStringLiteral("/etc/orvanta/managed-configuration.plist"));
}

TEST_F(FoundationUserDefaults, ConcurrentWritersLoseNothing)
{
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since the loop changes t while the threads run.
        // It goes into the key, for example "t2_13", so no two threads write the same one.
        threads.emplace_back(QThread::create([defaults, t] {
            for (int i = 0; i < 25; ++i)
                defaults->setInteger(i, QStringLiteral("t%1_%2").arg(t).arg(i));
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        ASSERT_TRUE(thread->wait(30000));
    OVUserDefaults reread(defaults->filePath());
    // 4 threads with 25 keys each. The count is taken from the file, where a snapshot written late
    // over a newer one would leave fewer than 100.
    EXPECT_EQ(reread.allKeys().size(), 100);
}

TEST_F(FoundationUserDefaults, SettingWhatIsStoredDoesNotRewriteTheFile)
{
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    const QDateTime when(QDate(2025, 3, 1), QTime(8, 0), QTimeZone::utc());
    defaults->setString("1.0", "currentAppVersion");
    defaults->setObject(when, "appFileModificationDate");
    defaults->setInteger(1, "count");
    // Every write replaces the file by a rename: a new inode tells a write.
    auto inode = [&] {
        struct stat info {};
        // Zero stands for a failed stat. The check below rules it out, as two failures would
        // otherwise compare equal and look like an untouched file.
        return ::stat(QFile::encodeName(defaults->filePath()).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));
    int notified = 0;
    QObject::connect(defaults, &OVUserDefaults::valueChanged, [&] { ++notified; });

    defaults->setString("1.0", "currentAppVersion");
    defaults->setObject(when, "appFileModificationDate");
    defaults->setInteger(1, "count");
    defaults->removeObjectForKey("neverStored");
    EXPECT_EQ(inode(), written);
    // Three unchanged values and the removal of a key that was never stored still signal, one
    // each. Only the write is skipped, so listeners cannot take a signal as proof of a new value.
    EXPECT_EQ(notified, 4);

    // Another value, or the same text as another type, is a change.
    defaults->setString("1", "count");
    EXPECT_NE(inode(), written);
    EXPECT_EQ(OVUserDefaults(defaults->filePath()).objectForKey("count").typeId(), QMetaType::QString);
}
