/*
 * These tests run WebLinkOpener without a real screen: recording presenters and hooks write each
 * address they are handed into one list of strings, which the tests compare as text. They first
 * check how an address is completed from environment values and encoded, then which target a
 * stored link goes to and what the opening leaves in the store and the preferences. The last two
 * tests enter through openResource, as a deep link does, with a link's id or a free address in the
 * query. The hooks are shared by the whole process, so the fixture installs them before each test
 * and puts default ones back after it.
 */
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "weblinks/OVWeblinksHooks.h"
#include "weblinks/WebLinkOpener.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using OpenTarget = WebLinkOpener::Target;

} // namespace

// The opening of links with recording presenters and hooks, over the store's main context and an
// environment of a few values.
class WebLinkOpening : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // A flat table: "User/Name" is one key of its own and is not reached through the "User"
        // map. The number, fraction, flag and map are there to show how values that are not
        // strings are written into an address.
        environment = {{QStringLiteral("User/Name"), QStringLiteral("Jane")},
                       {QStringLiteral("Long"), QStringLiteral("a-much-longer-value")},
                       {QStringLiteral("Short"), QStringLiteral("z")},
                       {QStringLiteral("Count"), 42},
                       {QStringLiteral("Ratio"), 0.5},
                       {QStringLiteral("Flag"), true},
                       {QStringLiteral("User"), QVariantMap{{QStringLiteral("Name"), QStringLiteral("Jane")}}}};
        OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
        // A path that is not in the table gives an invalid QVariant, which is how the tests
        // present an unknown variable.
        hooks.environmentValueForDictionaryPath = [this](const QString &path) { return environment.value(path); };
        // Returning true reports the address as opened; the word in front of it in the record
        // tells which way it went.
        hooks.openURL = [this](const QUrl &url) {
            record(QStringLiteral("app"), url);
            return true;
        };
        hooks.openExternalURL = [this](const QUrl &url) {
            record(QStringLiteral("browser"), url);
            return true;
        };
        opener.setPresenters({[this](const QUrl &url, const QString &title) { record(QStringLiteral("push ") + title, url); },
                              [this](const QUrl &url) { record(QStringLiteral("popup"), url); },
                              [this](const QUrl &url, const QString &title) { record(QStringLiteral("account ") + title, url); }});
    }
    void TearDown() override
    {
        // The hooks' lambdas hold a pointer to this fixture, which is destroyed after the test, so
        // they must not outlive it in the shared object.
        OVWeblinksHooks::shared() = OVWeblinksHooks();
        TestAppHomeFixture::TearDown();
    }
    // The encoded form is recorded, so that a space shows as %20 and the comparison sees what
    // would really be sent.
    void record(const QString &what, const QUrl &url) { opened << what + QLatin1Char(' ') + url.toString(QUrl::FullyEncoded); }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // The link is inserted but not saved: a test saves the context itself once its links are
    // complete.
    static LinkListItem *addLink(const QString &id, const QString &url, const QString &openIn, const QString &state)
    {
        LinkListItem *link = LinkListItem::insertNewObjectInContext(context());
        link->setLinkEntryID(id);
        link->setDisplayName(QStringLiteral("Link ") + id);
        link->setLinkEntry(url);
        link->setOpenIn(openIn);
        link->setState(state);
        return link;
    }

    QVariantMap environment;
    WebLinkOpener opener;
    QStringList opened;
};

TEST_F(WebLinkOpening, AddressesTakeTheEnvironmentAndAreEncoded)
{
    struct Case
    {
        const char *address;
        const char *expected;
    };
    // The third case mixes a value longer than its placeholder with a shorter one: "@(Long)" grows
    // from 7 to 19 characters, "@(Short)" shrinks from 8 to 1, and the placeholder after them must
    // still be found in its right place. Unknown names, maps and the empty name become nothing, a
    // name with parentheses inside stays as written, and an existing %2F is not encoded a second
    // time.
    const Case cases[] = {
        {"https://h.example.test/p?a=@(User/Name)&b=@(Nope)", "https://h.example.test/p?a=Jane&b="},
        {"https://h.example.test/@(a(b))", "https://h.example.test/@(a(b))"},
        {"https://h.example.test/?x=@(Long)&y=@(Short)&z=@(Long)", "https://h.example.test/?x=a-much-longer-value&y=z&z=a-much-longer-value"},
        {"https://h.example.test/a b|c%2F?q=1#frag", "https://h.example.test/a%20b%7Cc%2F?q=1#frag"},
        {"https://h.example.test/<x>[y]^`{z}\\", "https://h.example.test/%3Cx%3E%5By%5D%5E%60%7Bz%7D%5C"},
        {"https://h.example.test/?n=@(Count)&r=@(Ratio)&f=@(Flag)&g=@(User)&all=@()", "https://h.example.test/?n=42&r=0.5&f=true&g=&all="},
        // Values go in as they stand: operators build addresses from them.
        {"https://@(Short).example.test/", "https://z.example.test/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<QUrl> url = WebLinkOpener::prepareURLString(QString::fromUtf8(c.address));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.expected);
    }
    // The bracket of the IPv6 host is never closed, so no valid URL can be made and the result is
    // empty.
    EXPECT_FALSE(WebLinkOpener::prepareURLString(QStringLiteral("http://[::1")));
}

TEST_F(WebLinkOpening, EachLinkGoesToExactlyOneTarget)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    struct Case
    {
        const char *url;
        const char *openIn;
        const char *state;
        OpenTarget target;
        const char *opened; // what the presenters heard; empty: nothing
        bool recorded;      // last opened set
        bool foldered;      // the current folder became the link's category
    };
    // The rows show which property decides first. The app's own scheme wins over both "Popup" and
    // "Sync Links", and "Sync Links" wins over "OrvantaApp". An unknown or empty way of opening
    // reaches no presenter yet still sets the last-opened date, while an empty or malformed
    // address changes nothing at all. The service-account popup opens without touching either the
    // date or the folder.
    const Case cases[] = {
        {"orvanta://documentation/viewer?id=1", "Browser", "0 Internal", OpenTarget::AppURL, "app orvanta://documentation/viewer?id=1", true, true},
        {"orvanta://documentation/viewer?id=2", "Popup", "Sync Links", OpenTarget::AppURL, "app orvanta://documentation/viewer?id=2", false, true},
        {"https://wf.example.test/", "OrvantaApp", "Sync Links", OpenTarget::ServiceAccountPopup, "account Link 3 https://wf.example.test/", false, false},
        {"https://b.example.test/", "Browser", "1 Public", OpenTarget::Browser, "browser https://b.example.test/", true, true},
        {"https://p.example.test/", "OrvantaApp", "1 Public", OpenTarget::Push, "push Link 5 https://p.example.test/", true, true},
        {"https://q.example.test/", "Popup", "0 Internal", OpenTarget::Popup, "popup https://q.example.test/", true, true},
        {"https://n.example.test/", "NewTab", "0 Internal", OpenTarget::None, "", true, false},
        {"https://n.example.test/", "", "0 Internal", OpenTarget::None, "", true, false},
        {"", "Browser", "0 Internal", OpenTarget::None, "", false, false},
        {"http://[::1", "Browser", "0 Internal", OpenTarget::None, "", false, false},
    };
    int index = 0;
    for (const Case &c : cases) {
        // Counted from 1 and used as the link's id, so the third row's title is "Link 3" and the
        // fifth's "Link 5", as the expected texts have it.
        ++index;
        SCOPED_TRACE(index);
        LinkListItem *link = addLink(QString::number(index), QString::fromUtf8(c.url), QString::fromUtf8(c.openIn), QString::fromUtf8(c.state));
        ASSERT_NE(link->favorite(), nullptr);
        // Saved before the opening, so that unsaved changes found afterwards can only come from
        // openLink.
        ASSERT_TRUE(context()->save());
        // A value that is no link's category: if it is still there afterwards, the opening left
        // the folder alone.
        preferences->setCurrentWeblinkFolder(QStringLiteral("before"));
        opened.clear();
        EXPECT_EQ(opener.openLink(link), c.target);
        EXPECT_EQ(opened.join(QLatin1Char(';')).toStdString(), c.opened);
        EXPECT_EQ(link->favorite()->lastOpened().isValid(), c.recorded);
        EXPECT_FALSE(context()->hasChanges()) << "the opening is saved";
        EXPECT_EQ(preferences->currentWeblinkFolder(), c.foldered ? QString::fromUtf8(c.state) : QStringLiteral("before"));
    }
}

TEST_F(WebLinkOpening, DeepLinksFindTheirLinkOrSayWhatIsMissing)
{
    addLink(QStringLiteral("L1"), QStringLiteral("https://one.example.test/"), QStringLiteral("Popup"), QStringLiteral("1 Public"));
    addLink(QStringLiteral("S9"), QStringLiteral("https://nine.example.test/"), QStringLiteral("Browser"), QStringLiteral("1 Public"));
    ASSERT_TRUE(context()->save());
    EXPECT_TRUE(WebLinkOpener::canOpenResource(QStringLiteral("weblinks/viewer")));
    EXPECT_TRUE(WebLinkOpener::canOpenResource(QStringLiteral("weblinks")));
    EXPECT_FALSE(WebLinkOpener::canOpenResource(QStringLiteral("documentation/viewer")));

    struct Case
    {
        const char *resource;
        QVariantMap query;
        const char *opened; // empty: the error
    };
    // A non-empty "linkentryid" is taken before "serverid", and an empty one lets "serverid"
    // decide; both are matched against the same stored id. An id that finds nothing ends in the
    // error even when a "url" stands beside it. A free address goes to the popup.
    const Case cases[] = {
        {"weblinks/viewer", {{"linkentryid", "L1"}}, "popup https://one.example.test/"},
        {"weblinks/viewer", {{"linkentryid", ""}, {"serverid", "S9"}}, "browser https://nine.example.test/"},
        {"weblinks/viewer", {{"linkentryid", "L1"}, {"serverid", "S9"}}, "popup https://one.example.test/"},
        {"weblinks/viewer", {{"url", "https://free.example.test/a b"}}, "popup https://free.example.test/a%20b"},
        {"weblinks/viewer", {{"linkentryid", "gone"}, {"url", "https://free.example.test/"}}, ""},
        {"weblinks/viewer", {}, ""},
        {"weblinks/other", {{"linkentryid", "L1"}}, ""},
        {"weblinks/viewer/more", {{"linkentryid", "L1"}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resource);
        opened.clear();
        OVError error;
        const bool done = opener.openResource(QString::fromUtf8(c.resource), c.query, context(), &error);
        EXPECT_EQ(opened.join(QLatin1Char(';')).toStdString(), c.opened);
        // An empty expected text marks the rows that must fail, so the return value has to agree
        // with what was recorded.
        EXPECT_EQ(done, *c.opened != '\0');
        if (!done) {
            EXPECT_EQ(error.title(), "Error");
            EXPECT_EQ(error.text(), "Could not find resource:");
        }
    }
}

TEST_F(WebLinkOpening, AFreeAddressInALinkOpensOnlyWebPages)
{
    struct Case
    {
        const char *url;
        bool opens;
    };
    const Case cases[] = {
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"/etc/passwd", false},
        {"../secret.html", false},
        {"FILE:///etc/passwd", false},
        {"http:///nohost", false},
        {"http://plain.example.test/page", true},
        {"HTTPS://secure.example.test/page?x=1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        OVError error;
        const bool done = opener.openResource(QStringLiteral("weblinks/viewer"), {{"url", QString::fromUtf8(c.url)}}, context(), &error);
        EXPECT_EQ(done, c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        if (!c.opens) {
            EXPECT_EQ(error.title(), "Error");
            // Only the beginning is compared, because the message goes on after the colon.
            EXPECT_TRUE(error.text().startsWith("Only web addresses (http or https) can be opened from a link:")) << error.text().toStdString();
        }
    }
}
