/*
 * Sends links through OVAppURLHandler and checks who receives them: a module, the favourites, the
 * environment variables, the configuration or the transfer area. Recording handlers stand in for
 * the real modules, and the tab switch callback only notes module names, so a test reads the route
 * from plain lists. The fixture loads the modules first, then attaches the handlers, then stores a
 * known old configuration. The presenter supplies the answer to confirmations and collects alerts,
 * which show whether a link was refused with a message, declined by the user or ignored silently.
 */
#include "AppCoreFixture.h"

#include "appcore/OVAppURLHandler.h"
#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleURLHandler.h"
#include "platform/store/OVManagedObjectContext.h"

namespace {

// A module handler that takes resources beginning with its prefix and records what it got.
class RecordingModuleHandler : public OVModuleURLHandler
{
public:
    // The prefix is compared with resources that have already been lowered, so it has to be given
    // in lower case.
    explicit RecordingModuleHandler(QString prefix) : m_prefix(std::move(prefix)) {}
    QObject *moduleRootController() const override { return nullptr; }
    // Compares the whole first path segment: "documentation/viewer" matches the prefix
    // "documentation", while "documentationx/viewer" would not.
    bool canOpenResource(const QString &resource) override { return resource.section('/', 0, 0) == m_prefix; }
    // Records the resource even when it then reports an error. Only a resource ending in
    // "/missing" fails, and only when the caller passed a place for the error.
    void openResource(const QString &resource, const QVariantMap &query, OVError *error) override
    {
        opened << resource;
        lastQuery = query;
        if (resource.endsWith("/missing") && error)
            *error = OVError(OVError::appDomain(), 7, "Error", "Could not find resource: " + resource);
    }
    // Declines files, so a file link passes these modules by and reaches the transfer area.
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}

    QStringList opened;
    // Holds the query of the latest link only, as each call replaces it.
    QVariantMap lastQuery;

private:
    QString m_prefix;
};

}

// Offers four enabled modules and one disabled one, a handler under test and an old configuration
// whose values differ from those the links carry.
class AppURLHandler : public AppCoreFixture
{
protected:
    void SetUp() override
    {
        AppCoreFixture::SetUp();
        // The last argument switches a module on or off. The forms module is off but still gets a
        // handler below, so a test can show that the switch, not a missing handler, keeps links
        // away. The order matters too, since modules are asked in turn.
        preferences()->setAvailableModules({moduleEntry("OVModuleHome", "moduleHome", "1"),
                                            moduleEntry("OVModuleDocumentation", "moduleDocumentation", "1"),
                                            moduleEntry("OVModuleWebInterface", "moduleWebInterface", "1"),
                                            moduleEntry("OVModuleEForms", "moduleEReporting", "0"),
                                            moduleEntry("OVModuleTransfer", "moduleTransfer", "1")});
        // Must come before the module() calls below, which look modules up by name in the reloaded
        // list.
        OVModuleManager::sharedModuleManager()->reloadModules();
        documentation = std::make_shared<RecordingModuleHandler>("documentation");
        weblinks = std::make_shared<RecordingModuleHandler>("weblinks");
        eforms = std::make_shared<RecordingModuleHandler>("eforms");
        module("moduleDocumentation")->setModuleAppURLHandler(documentation);
        module("moduleWebInterface")->setModuleAppURLHandler(weblinks);
        module("moduleEReporting")->setModuleAppURLHandler(eforms);
        // Replaces the real tab switch with a record of the module's name.
        OVAppCoreServices::current().switchToModuleTab = [this](OVModule *m) { switchedTo << m->name(); };
        // Known old values make every later change visible, and a value that a link must not touch
        // can be recognised as kept.
        preferences()->setDefaultServerUrl("https://old.example.org");
        preferences()->setTenant("oldtenant");
        preferences()->setOAuthClientID("old-client");
        preferences()->setKeycloakBaseURL("https://idp.old.example.org/protocol/openid-connect");
        preferences()->setIsOAuthEnabled(true);
        preferences()->setIsTesting(false);
    }
    static OVModule *module(const QString &name) { return OVModuleManager::sharedModuleManager()->moduleByName(name); }
    // Passes the URL with no extra options and returns the handler's verdict: true when the link
    // was taken, which includes a configuration link the user declined.
    bool open(const QString &url, OVError *error = nullptr)
    {
        return handler.openURL(QUrl(url), {}, error);
    }
    // What a configuration link may change, to show that nothing did.
    static QStringList configurationSnapshot()
    {
        // Covers the six preferences that SetUp fills, in a fixed order, so two snapshots can be
        // compared as lists.
        OVPreferences *p = preferences();
        return {p->defaultServerUrl(), p->tenant(), p->oAuthClientID(), p->keycloakBaseURL(),
                QString::number(p->isOAuthEnabled()), QString::number(p->isTesting())};
    }

    // A separate instance driven directly, so openURL runs at once instead of being queued by the
    // delegate.
    OVAppURLHandler handler;
    // Shared with the modules, so the tests can read what was recorded after a link has been
    // opened.
    std::shared_ptr<RecordingModuleHandler> documentation, weblinks, eforms;
    QStringList switchedTo;
};

TEST_F(AppURLHandler, ResourceAndQueryParsing)
{
    // Host and path are joined into one resource, percent-decoded and put in lower case.
    EXPECT_EQ(OVAppURLHandler::resourceOfURL(QUrl("orvanta://Documentation/Viewer%20One")), "documentation/viewer one");
    EXPECT_EQ(OVAppURLHandler::resourceOfURL(QUrl("orvanta://favorites")), "favorites");
    // Names are lowered but values keep their case, so ovUUID becomes "ovuuid" with "AbC d".
    // "Page=2" and "page=3=x" share one name, and the later one leaves "3". A plus sign is not
    // turned into a space, and an item without "=" is left out.
    const QVariantMap query = OVAppURLHandler::parseQueryString("ovUUID=AbC%20d&bare&Page=2&page=3=x&k=a+b&=v");
    EXPECT_EQ(query.value("ovuuid").toString(), "AbC d");
    EXPECT_EQ(query.value("page").toString(), "3") << "a later item wins, text after a second '=' is dropped";
    EXPECT_EQ(query.value("k").toString(), "a+b");
    EXPECT_FALSE(query.contains("bare"));
    EXPECT_TRUE(OVAppURLHandler::parseQueryString(QString()).isEmpty());
}

namespace {

// Claims the favourites of one item and records which it was asked to open.
class RecordingFavoritesHandler : public OVModuleFavoritesHandlerProtocol
{
public:
    // Keeps a plain pointer and does not own the item, which has to outlive the handler's use.
    explicit RecordingFavoritesHandler(BaseItem *item) : m_item(item) {}
    // Compares identity, not content: only a favourite that refers to this very object is claimed.
    bool canHandleFavorite(Favorite *favorite) override { return favorite->refEntity() == m_item; }
    bool canHandleFavoriteType(const QString &) override { return false; }
    QString titleForFavoriteType(const QString &) override { return QString(); }
    bool canOpenFavorite(Favorite *) override { return true; }
    void openFavorite(Favorite *favorite) override { opened << favorite->ovUUID(); }
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *) override { return std::nullopt; }
    QStringList opened;

private:
    BaseItem *m_item;
};

}

TEST_F(AppURLHandler, FavouriteLinksOpenTheFavouriteInItsModule)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    // Creates a favourite that points to the item and carries the given identifier, which links
    // use to find it.
    auto favoriteOf = [context](BaseItem *item, const QString &uuid) {
        Favorite *favorite = Favorite::insertNewObjectInContext(context);
        favorite->setRefEntity(item);
        favorite->setOvUUID(uuid);
    };
    Document *manual = Document::insertNewObjectInContext(context);
    EReport *form = EReport::insertNewObjectInContext(context);
    favoriteOf(manual, "1234-ab");
    favoriteOf(form, "form-1"); // its module is switched off
    // Each handler claims one item only, so the module that opens a favourite can be told from the
    // other.
    auto documents = std::make_shared<RecordingFavoritesHandler>(manual);
    auto forms = std::make_shared<RecordingFavoritesHandler>(form);
    module("moduleDocumentation")->setModuleFavoritesHandler(documents);
    // The disabled module gets a handler that would claim form-1. Only the module's switch can
    // therefore be the reason why that link fails.
    module("moduleEReporting")->setModuleFavoritesHandler(forms);

    // A null opened means that the link must return false, and a null log means that no message is
    // checked.
    struct Case
    {
        const char *url;
        const char *opened; // the favourite the documentation module opens, or none
        const char *log;
    };
    // The first row also uses a second scheme and mixed case in scheme, host and key. The others
    // cover an unknown identifier, a missing one and a favourite whose module is disabled.
    const Case cases[] = {
        {"ORVANTAapp://Favorites?ovUUID=1234-ab", "1234-ab", nullptr},
        {"orvanta://favorites?ovuuid=no-such-favourite", nullptr, "no favourite with ovUUID \"no-such-favourite\""},
        {"orvanta://favorites", nullptr, "no favourite with ovUUID \"\""},
        {"orvanta://favorites?ovuuid=form-1", nullptr, "no enabled module opens the favourite \"form-1\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // Created anew for each row, so a message from an earlier link cannot satisfy the check.
        LogCapture log;
        // The recorders live across rows and have to be emptied, otherwise the second row would
        // still see the favourite opened by the first.
        switchedTo.clear();
        documents->opened.clear();
        EXPECT_EQ(open(c.url), c.opened != nullptr) << "a favourite link that opens nothing is not handled";
        // The resource is remembered for failed links as well as for opened ones.
        EXPECT_EQ(handler.resourceString(), "favorites");
        EXPECT_EQ(documents->opened, c.opened ? QStringList{c.opened} : QStringList{});
        EXPECT_EQ(switchedTo, c.opened ? QStringList{"moduleDocumentation"} : QStringList{});
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.lines.join('\n').toStdString();
        }
    }
    // Checked once for all rows: the handler of the disabled module was never asked to open
    // anything.
    EXPECT_TRUE(forms->opened.isEmpty());
    // Each link that opened nothing said so.
    EXPECT_EQ(presenter.alerts.size(), 3);
}

// Modules whose handlers are the root screen of a tab not built yet get them only when the shell
// builds that tab; links and favourites ask it to, and only for what the module lacks.
TEST_F(AppURLHandler, LinksAndFavouritesBuildTheTabOfAModuleThatLacksItsHandlerFirst)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    // A web page: the documentation module's handler claims documents, not pages.
    LinkListItem *page = LinkListItem::insertNewObjectInContext(context);
    Favorite *favorite = Favorite::insertNewObjectInContext(context);
    favorite->setRefEntity(page);
    favorite->setOvUUID("page-1");
    // Puts the module in the state of a tab that has not been built: enabled, but without a link
    // handler.
    module("moduleWebInterface")->setModuleAppURLHandler(nullptr);
    auto pageFavourites = std::make_shared<RecordingFavoritesHandler>(page);
    QStringList asked;
    // Stands in for the shell. It notes each request as module name and need, and returns true
    // only when it has really attached handlers.
    OVModuleManager::sharedModuleManager()->setModuleTabBuilder(
        [&](OVModule *m, OVModuleManager::ModuleTabNeed need) {
            asked << m->name() + ":" + QString::number(int(need));
            // Declines for other modules and for a web module that already has its link handler,
            // so a tab is not built twice.
            if (m->name() != "moduleWebInterface" || m->moduleAppURLHandler())
                return false;
            // What binding the built tab's root screen gives the module.
            m->setModuleAppURLHandler(weblinks);
            m->setModuleFavoritesHandler(pageFavourites);
            return true;
        });
    // The needs are turned into text from the enumerators, so the expectations do not depend on
    // their numeric values.
    const QString rootScreen = QString::number(int(OVModuleManager::ModuleTabNeed::rootScreen));
    const QString linkHandler = QString::number(int(OVModuleManager::ModuleTabNeed::linkHandler));
    const QString favoritesHandler = QString::number(int(OVModuleManager::ModuleTabNeed::favoritesHandler));

    // The home module has no handler (its tab is asked, builds nothing); the documentation
    // module's own handler declines without its tab being built; the web module gets its handler.
    EXPECT_TRUE(open("orvanta://weblinks/page?x=1"));
    // The link reaches the handler that was attached during this very call, so the module must be
    // asked again after its tab is built.
    EXPECT_EQ(weblinks->opened, QStringList{"weblinks/page"});
    EXPECT_EQ(switchedTo, QStringList{"moduleWebInterface"});
    // Modules are asked in list order. The documentation module is missing here because it has a
    // handler, which declined the link.
    EXPECT_EQ(asked, (QStringList{"moduleHome:" + linkHandler, "moduleWebInterface:" + linkHandler}));

    // A module that takes the link with its own handler has its tab built for the root screen.
    asked.clear();
    EXPECT_TRUE(open("orvanta://documentation/manual"));
    EXPECT_EQ(documentation->opened, QStringList{"documentation/manual"});
    // The search ends at the documentation module, so the web module after it is not asked. The
    // need is now the root screen, as the link handler was already there.
    EXPECT_EQ(asked, (QStringList{"moduleHome:" + linkHandler, "moduleDocumentation:" + rootScreen}));

    // A favourite no bound module claims is offered to the unbuilt ones before it is given up.
    OVModuleManager::sharedModuleManager()->moduleByName("moduleWebInterface")->setModuleAppURLHandler(nullptr);
    // Both handlers are removed, because the builder above looks only at the link handler. With
    // that one still set it would decline, and the favourite would stay unclaimed.
    OVModuleManager::sharedModuleManager()->moduleByName("moduleWebInterface")->setModuleFavoritesHandler(nullptr);
    asked.clear();
    switchedTo.clear();
    EXPECT_TRUE(open("orvanta://favorites?ovuuid=page-1"));
    EXPECT_EQ(pageFavourites->opened, QStringList{"page-1"});
    EXPECT_EQ(switchedTo, QStringList{"moduleWebInterface"});
    // Looks for this entry only, since other modules without a favourites handler may be asked as
    // well.
    EXPECT_TRUE(asked.contains("moduleWebInterface:" + favoritesHandler)) << asked.join(' ').toStdString();
    EXPECT_TRUE(presenter.alerts.isEmpty());
}

TEST_F(AppURLHandler, EnvironmentRoute)
{
    // The segment after "environment" names the group and is lowered from "Station" to "station".
    // The query items become its entries.
    EXPECT_TRUE(open("orvanta://environment/Station?gate=B12&stand=4"));
    const QVariantMap temp = OVEnvironmentVars::tempEnvironmentDictionary().value("TempEnvironment").toMap();
    // Compares the whole map, so a surplus or missing entry fails too.
    EXPECT_EQ(temp.value("station").toMap(), (QVariantMap{{"gate", "B12"}, {"stand", "4"}}));
    // A group without a query is accepted and has no entries.
    EXPECT_TRUE(open("orvanta://environment/empty"));
    EXPECT_TRUE(OVEnvironmentVars::tempEnvironmentDictionary().value("TempEnvironment").toMap().value("empty").toMap().isEmpty());
    EXPECT_TRUE(open("orvanta://environment/a/b?x=1")) << "other forms change nothing and are no failure";
    EXPECT_TRUE(presenter.alerts.isEmpty());
}

TEST_F(AppURLHandler, ModuleDeepLinksGoToTheFirstEnabledModuleThatTakesThem)
{
    // The handler is a plain pointer borrowed from the fixture, which keeps it alive for the
    // length of the test.
    struct Case
    {
        const char *url;
        RecordingModuleHandler *handler;
        const char *resource;
        bool switches;
    };
    // The tab is switched unless openmodule says false, in any letter case. The rows cover it
    // missing, "FALSE" and "true"; the last one also shows a deeper path arriving lowered and
    // decoded.
    const Case cases[] = {
        {"orvanta://documentation/viewer?serverid=42&page=3", documentation.get(), "documentation/viewer", true},
        {"orvanta://weblinks/viewer?linkentryid=9&openmodule=FALSE", weblinks.get(), "weblinks/viewer", false},
        {"orvanta://weblinks/viewer?url=https%3A%2F%2Fx.example&openmodule=true", weblinks.get(), "weblinks/viewer", true},
        {"orvanta://DOCUMENTATION/Viewer/Folder%20A/Manual.pdf", documentation.get(), "documentation/viewer/folder a/manual.pdf", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        switchedTo.clear();
        // The handlers keep their records across rows, so the check is for exactly one more entry
        // than before.
        const int before = c.handler->opened.size();
        EXPECT_TRUE(open(c.url));
        ASSERT_EQ(c.handler->opened.size(), before + 1);
        EXPECT_EQ(c.handler->opened.last(), QString::fromUtf8(c.resource));
        EXPECT_EQ(!switchedTo.isEmpty(), c.switches);
    }
    // The first row stored serverid 42. It must be gone after the last row, as queries are
    // replaced and not merged.
    EXPECT_EQ(documentation->lastQuery.value("serverid"), QVariant()); // the last documentation link had no query
    EXPECT_TRUE(presenter.alerts.isEmpty());
}

TEST_F(AppURLHandler, UnknownResourcesAndDisabledModulesEndWithTheNotFoundAlert)
{
    // The first link has no taker at all. The second would suit the forms handler, but its module
    // is disabled, so both must end the same way.
    for (const char *url : {"orvanta://nothing/here", "orvanta://eforms/editor?serverid=1"}) {
        SCOPED_TRACE(url);
        presenter.alerts.clear();
        // Fresh for each link, so the text checked below cannot come from the previous one.
        OVError error;
        EXPECT_FALSE(open(url, &error));
        EXPECT_EQ(error.text(), "Could not find resource:");
        ASSERT_EQ(presenter.alerts.size(), 1);
        EXPECT_EQ(presenter.alerts.first().title, "Error");
        // The alert names the full link, while the error handed to the caller carries only the
        // general text.
        EXPECT_EQ(presenter.alerts.first().message, QString("Could not find resource: \n ") + url);
    }
    // The disabled module's handler was not given the link, although it would have accepted the
    // prefix.
    EXPECT_TRUE(eforms->opened.isEmpty());
}

// A module's refusal is shown with its reason, and the link was not taken: whoever handed it
// over (a QR code, a second start) claims no success.
TEST_F(AppURLHandler, AModulesRefusalIsShownAndTheLinkIsNotTaken)
{
    OVError error;
    EXPECT_FALSE(open("orvanta://documentation/viewer/missing", &error));
    // The module's own code 7 reaches the caller unchanged and is not replaced by the general not
    // found error.
    EXPECT_EQ(error.code(), 7);
    // One alert only: the refusal must not be followed by a second, general one.
    ASSERT_EQ(presenter.alerts.size(), 1);
}

TEST_F(AppURLHandler, OtherSchemesAreIgnoredSilently)
{
    // The scheme decides before the content is looked at, so "config" and serverurl have no effect
    // here.
    EXPECT_FALSE(open("https://example.org/config?serverurl=https://evil.example"));
    // An empty URL has no scheme and is treated like a foreign one: false, and no alert.
    EXPECT_FALSE(open(""));
    EXPECT_TRUE(presenter.alerts.isEmpty());
}

TEST_F(AppURLHandler, FilesGoToTheTransferArea)
{
    // The space in the name has to survive the trip through the URL text and back to the stored
    // file name.
    const QString file = path("incoming/Flight Plan.pdf");
    writeFile(file, "%PDF-1.4 test");
    // The URL is handed over as text and parsed again by open, the way a link arrives.
    EXPECT_TRUE(open(QUrl::fromLocalFile(file).toString()));
    const QString stored = OVPathUtilities::applicationDocumentsFolderPath() + "/Flight Plan.pdf";
    EXPECT_EQ(readFile(stored), QByteArray("%PDF-1.4 test"));
    // The first copy replaces nothing, so there is nothing to tell the crew.
    EXPECT_TRUE(presenter.alerts.isEmpty());
    // The second version has other content, which makes the replacement visible in the stored
    // file.
    writeFile(file, "%PDF-1.4 second");
    EXPECT_TRUE(open(QUrl::fromLocalFile(file).toString()));
    EXPECT_EQ(readFile(stored), QByteArray("%PDF-1.4 second")) << "a file of the same name is replaced";
    EXPECT_EQ(readFile(file), QByteArray("%PDF-1.4 second")) << "the handed-over file stays where it was";
    // The crew is told which file was replaced.
    ASSERT_EQ(presenter.alerts.size(), 1);
    EXPECT_TRUE(presenter.alerts.first().message.contains(QStringLiteral("Flight Plan.pdf")))
        << presenter.alerts.first().title.toStdString() << ": " << presenter.alerts.first().message.toStdString();
}

TEST_F(AppURLHandler, ConfigurationLinkChangesOnlyAfterConfirmationAndOnlyItsKeys)
{
    // The host a.crewtenant.c.example.org is split: "crewtenant" becomes the tenant, and
    // c.example.org stays as the server together with port 8443 and the path /api. The leading "a"
    // ends up in neither.
    const QString link = "orvanta://config?serverurl=https%3A%2F%2Fa.crewtenant.c.example.org%3A8443%2Fapi"
                         "&clientid=efb-client&authurl=https%3A%2F%2Fidp.example.org%2Frealms%2Fcrew";
    // Taken before the first link, so the declined attempt can be compared with the untouched
    // state.
    const QStringList before = configurationSnapshot();

    // A declined link still returns true: it was understood and handled, and only the change was
    // refused.
    presenter.answer = false;
    EXPECT_TRUE(open(link));
    ASSERT_EQ(presenter.confirmations.size(), 1);
    // The user is shown the server address as it would be stored, not the longer one in the link.
    EXPECT_TRUE(presenter.confirmations.first().message.contains("https://c.example.org:8443/api"))
        << presenter.confirmations.first().message.toStdString();
    EXPECT_TRUE(presenter.confirmations.first().message.contains("crewtenant"));
    EXPECT_EQ(configurationSnapshot(), before) << "declined: nothing changes";

    // The same link again, now confirmed. The earlier refusal must not be remembered.
    presenter.answer = true;
    EXPECT_TRUE(open(link));
    EXPECT_EQ(preferences()->defaultServerUrl(), "https://c.example.org:8443/api");
    EXPECT_EQ(preferences()->tenant(), "crewtenant");
    EXPECT_EQ(preferences()->oAuthClientID(), "efb-client");
    // The link gives only the realm address, and the rest of the path is appended before it is
    // stored.
    EXPECT_EQ(preferences()->keycloakBaseURL(), "https://idp.example.org/realms/crew/protocol/openid-connect");
    EXPECT_FALSE(preferences()->isOAuthEnabled()) << "a link without forceopenid is for the password login";
    EXPECT_FALSE(preferences()->isTesting());
    EXPECT_TRUE(presenter.alerts.isEmpty());
}

TEST_F(AppURLHandler, ConfigurationLinkWithTwoLabelHostKeepsTheTenant)
{
    presenter.answer = true;
    // The host example.org has no label to spare for a tenant, so the address is stored as it is
    // and the old tenant remains. "states=Test" turns on the testing flag, which SetUp had
    // switched off.
    EXPECT_TRUE(open("orvanta://config?serverurl=https%3A%2F%2Fexample.org&states=Test&forceopenid=no"));
    EXPECT_EQ(preferences()->defaultServerUrl(), "https://example.org");
    EXPECT_EQ(preferences()->tenant(), "oldtenant");
    EXPECT_TRUE(preferences()->isTesting());
    EXPECT_FALSE(preferences()->isOAuthEnabled());
}

TEST_F(AppURLHandler, MalformedAndHostileConfigurationLinksChangeNothing)
{
    // The user would agree to anything here, so an unchanged configuration can only come from the
    // link being refused beforehand.
    presenter.answer = true;
    // One character over the limit, the shortest value that has to be refused.
    const QString longValue(OVAppURLHandler::maximumConfigurationValueLength + 1, QLatin1Char('a'));
    // A single bad value is enough to refuse a link. Each one names a different reason: no keys,
    // empty values, an address that is not a web address, a control character or too much length.
    const QStringList links = {
        "orvanta://config",                                                   // no key at all
        "orvanta://config?serverurl=&clientid=",                             // empty values
        "orvanta://config?serverurl=javascript%3Aalert(1)",                  // no web address
        "orvanta://config?serverurl=file%3A%2F%2F%2Fetc%2Fpasswd",
        "orvanta://config?authurl=ftp%3A%2F%2Fidp.example.org",
        "orvanta://config?clientid=a%0Ab",                                   // control character
        "orvanta://config?clientid=" + longValue,
    };
    const QStringList before = configurationSnapshot();
    for (const QString &link : links) {
        // Cuts the trace text, as one of the links carries a very long value.
        SCOPED_TRACE(link.left(120).toStdString());
        presenter.alerts.clear();
        EXPECT_FALSE(open(link));
        EXPECT_EQ(presenter.alerts.size(), 1);
        // The refusal comes before the question: the user is not asked to confirm a link that
        // cannot be applied.
        EXPECT_TRUE(presenter.confirmations.isEmpty());
        EXPECT_EQ(configurationSnapshot(), before);
    }
}

// Every confirmed configuration link sets single sign-on from "forceopenid": a first-generation
// link (none) on a device that spoke the second generation switches it off.
TEST_F(AppURLHandler, ConfigurationLinkSetsSingleSignOnFromForceOpenID)
{
    presenter.answer = true;
    struct Case
    {
        const char *query;
        bool before;
        bool after;
    };
    // In each row the value before is the opposite of the value expected after, so leaving the
    // preference alone would fail all of them. "yes" and "1" switch it on; "no", "0" and a missing
    // key switch it off.
    const Case cases[] = {
        {"", true, false},
        {"&forceopenid=yes", false, true},
        {"&forceopenid=1", false, true},
        {"&forceopenid=no", true, false},
        {"&forceopenid=0", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // Set again for each row, because the previous link has changed it.
        preferences()->setIsOAuthEnabled(c.before);
        EXPECT_TRUE(open(QString("orvanta://config?serverurl=https%3A%2F%2Fops.example.org") + c.query));
        EXPECT_EQ(preferences()->isOAuthEnabled(), c.after);
    }
}

// Any resource that contains "config" is a configuration link, also a document path.
TEST_F(AppURLHandler, EveryResourceContainingConfigIsAConfigurationLink)
{
    // Nothing is to be stored in this test. A declined link still counts as taken, which is what
    // tells the rows apart.
    presenter.answer = false;
    struct Case
    {
        const char *url;
        bool taken;
    };
    // The match is made anywhere in the lowered resource: "xconfig", "settings/configuration" and
    // "reconfigured.pdf" all contain "config". The last one has no configuration keys and
    // therefore fails.
    const Case cases[] = {
        {"orvanta://xconfig?serverurl=https%3A%2F%2Fops.example.org", true},
        {"orvanta://settings/Configuration?clientid=efb", true},
        {"orvanta://documentation/viewer/reconfigured.pdf", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        presenter.alerts.clear();
        presenter.confirmations.clear();
        EXPECT_EQ(open(c.url), c.taken);
        // A link with usable keys leads to one question and no alert, and the one without keys to
        // the reverse.
        EXPECT_EQ(presenter.confirmations.size(), c.taken ? 1 : 0);
        EXPECT_EQ(presenter.alerts.size(), c.taken ? 0 : 1) << "a link without keys is a resource not found";
    }
    EXPECT_TRUE(documentation->opened.isEmpty()) << "no document is opened for a configuration link";
}

TEST_F(AppURLHandler, ConfigurationLinkWithoutAPresenterIsDeclined)
{
    // With no presenter nobody can confirm, and a missing answer must count as a refusal.
    OVAlertPresenter::setCurrent(nullptr);
    const QStringList before = configurationSnapshot();
    // Returns true just like a link the user declined, so the result alone does not tell whether
    // anything was stored.
    EXPECT_TRUE(open("orvanta://config?serverurl=https%3A%2F%2Fa.t.evil.example"));
    EXPECT_EQ(configurationSnapshot(), before);
}

TEST_F(AppURLHandler, HostileEnvironmentLinksAreRefusedWithNothingStored)
{
    const QString longValue(OVEnvironmentVars::maximumValueLength + 1, QLatin1Char('v'));
    QString many = "orvanta://environment/crowded?";
    // Runs up to and including the limit, which gives one entry more than allowed, each with its
    // own name so that none replaces another.
    for (int i = 0; i <= OVEnvironmentVars::maximumEntryCount; ++i)
        many += QString("k%1=v&").arg(i);
    // The rows cover two reserved group names, a group name and a key with a space, a value one
    // character too long and one entry too many.
    const QStringList links = {
        "orvanta://environment/user?tlc=EVIL",             // would stand in for the user's details
        "orvanta://environment/EnvironmentVars?x=1",       // the server's own variables
        "orvanta://environment/bad%20name?x=1",
        "orvanta://environment/station?x=" + longValue,
        "orvanta://environment/station?bad%20key=1",
        many,
    };
    for (const QString &link : links) {
        // Shortens the trace, since the links with the long value and the many entries would flood
        // it.
        SCOPED_TRACE(link.left(100).toStdString());
        presenter.alerts.clear();
        EXPECT_FALSE(open(link));
        EXPECT_EQ(presenter.alerts.size(), 1);
        // Looks at the whole temporary dictionary, not just the named group. A link with too many
        // entries must be refused outright and not stored up to the limit.
        EXPECT_TRUE(OVEnvironmentVars::tempEnvironmentDictionary().value("TempEnvironment").toMap().isEmpty());
    }
}
