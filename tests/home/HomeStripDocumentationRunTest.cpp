/*
 * Checks that finishing a documentation run scrolls the widget strip back to the documentation
 * widget and refreshes its numbers. The module, its widget and the strip are joined through
 * process-wide hooks and a module list, which the test fills before the strip is built and the
 * fixture empties afterwards. The expected numbers are counted in the database after the run.
 */
#include "documentation/DocumentationSyncFixture.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVModuleDocumentation.h"
#include "documentation/screens/OVDocumentWidgetViewController.h"
#include "eforms/screens/OVEFormsWidgetViewController.h"
#include "home/screens/OVWidgetManagerViewController.h"
#include "shell/OVAppRoot.h"
#include "ui/OVPageControl.h"

namespace {

// The strip over a real documentation module that synchronises with the fake operator server.
class HomeStripDocumentationRun : public DocumentationSyncFixture
{
protected:
    void TearDown() override
    {
        // The module list is a function that refers to local variables of the test's body, so it
        // is emptied here together with the hooks, before the base class takes its state down.
        OVAppCoreServices::current().modules = {};
        OVModuleDocumentation::setBringWidgetToFront({});
        OVSynchronizeDocuments::setServerStatusHooks({});
        OVDocumentManager::setHooks({});
        DocumentationSyncFixture::TearDown();
    }
};

TEST_F(HomeStripDocumentationRun, TheEndOfADocumentationRunTurnsTheStripToItsWidgetWithTheNewCounts)
{
    // The documentation's seams as the app's root fills them, the turn of the strip among them.
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::documentation);
    OVModuleDocumentation documentation;
    documentation.setName(QStringLiteral("moduleDocumentation"));
    documentation.setIsEnabled(true);
    auto *widget = new OVDocumentWidgetViewController(&documentation);
    documentation.adoptWidgetViewController(widget);
    OVModule eForms;
    eForms.setIsEnabled(true);
    OVEFormsWidgetViewController eFormsWidget(nullptr);
    eForms.setWidgetViewController(&eFormsWidget);
    OVAppCoreServices::current().modules = [&] { return QList<OVModule *>{&eForms, &documentation}; };
    documentation.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);

    OVWidgetManagerViewController strip;
    strip.resize(400, 220);
    strip.show();
    // The list names eForms first, yet the strip puts the documentation first. Its page therefore
    // lies at offset 0 and the eForms page at 400, the strip's width.
    ASSERT_EQ(strip.widgetControllers(), (QList<OVWidgetViewController *>{widget, &eFormsWidget}));
    ASSERT_TRUE(TestWait::until([&] { return !widget->widgetRows().isEmpty(); }));
    EXPECT_EQ(widget->widgetRows().at(0).number(), "0");
    // The strip is moved away first. At offset 0 the check after the run would hold even if
    // nothing had turned it.
    eFormsWidget.delegate()->bringToFront(&eFormsWidget);
    ASSERT_TRUE(TestWait::until([&] { return strip.contentOffset() == 400; }));

    EXPECT_FALSE(runModule(*documentation.synchronizeDocuments()).has_value());
    ASSERT_TRUE(TestWait::until([&] { return strip.contentOffset() == 0; }, 10000)) << "the strip turned to the documentation";
    EXPECT_EQ(strip.pageControl()->currentPage(), 0);
    // The run's progress and end recalculated the rows from what it stored.
    const qint64 released = CoreDataHelper::countDocumentsReleased(mainContext());
    // The row read "0" before the run, so a count above zero is needed for the comparison below to
    // prove a refresh.
    ASSERT_GT(released, 0);
    // The number alone could match while the table is still reloading, so the wait also requires
    // the reload to be over before the second row is read.
    EXPECT_TRUE(TestWait::until([&] {
        return !widget->widgetRows().isEmpty() && widget->widgetRows().at(0).number() == QString::number(released)
            && !widget->isReloadingTable();
    }, 15000));
    EXPECT_EQ(widget->widgetRows().at(1).number(), QString::number(CoreDataHelper::countDocumentsDownloaded(mainContext())));
}

} // namespace
