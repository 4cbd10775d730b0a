/*
 * Checks that a PVViewController and its document stay linked while the controller lives, that
 * page changes outside the document are refused, and that view states survive archiving. No test
 * shows the controller, so a view state set on it applies its page and keeps the rest pending. The
 * archive test writes a state to a property list and reads it back as a model.
 */
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdf/PVDocument.h"
#include "pdf/PVViewState.h"
#include "platform/foundation/OVPropertyList.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>

namespace {

class ViewControllerTest : public TestAppHomeFixture {};

TEST_F(ViewControllerTest, ControllerNamesItselfOnTheDocumentAndStaysInsideItsPages)
{
    std::shared_ptr<PVDocument> document = PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF({{}, {}, {}}));
    {
        PVViewController controller(document);
        EXPECT_EQ(document->displayingPdfController(), &controller);
        EXPECT_TRUE(qobject_cast<PVViewControllerView *>(controller.rootView()));
        EXPECT_TRUE(controller.setPage(2, false));
        EXPECT_EQ(document->displayingPage(), 2u);
        // Three pages have the indexes 0 to 2, so 3 is refused and the current page stays.
        EXPECT_FALSE(controller.setPage(3, false));
        EXPECT_EQ(controller.page(), 2u);

        // Off screen only the page is taken; the rest waits.
        controller.setViewState(PVViewState{1, QPointF(5, 6), 2.0}, false);
        EXPECT_EQ(controller.page(), 1u);
        ASSERT_TRUE(controller.restoreViewStatePending());
        EXPECT_EQ(controller.restoreViewStatePending()->zoomScale, 2.0);
    }
    // The block above ended the controller's life, and its end must also clear the document's
    // pointer to it.
    EXPECT_EQ(document->displayingPdfController(), nullptr);
}

// View states survive an archive, the no-offset marker and an unrecorded zoom included.
TEST_F(ViewControllerTest, ViewStatesArchiveWithTheirMarkers)
{
    const PVViewState fresh;
    EXPECT_EQ(fresh.zoomScale, 0.0);
    EXPECT_EQ(fresh.page, 0u);
    EXPECT_EQ(fresh.contentOffset, PVViewState::noContentOffset());
    EXPECT_EQ(PVViewState(7).contentOffset, PVViewState::noContentOffset());

    // These fractions are exact in binary, so the copies can be compared without a tolerance.
    const PVViewState states[] = {PVViewState(12), PVViewState(3, QPointF(-10.25, 4000.5), 1.75)};
    for (const PVViewState &state : states) {
        const QByteArray data = state.archivedData();
        const auto archive = OVPropertyList::read(data);
        ASSERT_TRUE(archive);
        const QVariantMap representation = archive->toMap().value(QStringLiteral("externalRepresentation")).toMap();
        // QVariantMap returns its keys sorted, hence the alphabetical list.
        EXPECT_EQ(QStringList(representation.keys()),
                  QStringList({QStringLiteral("contentOffset"), QStringLiteral("page"), QStringLiteral("zoomScale")}));

        const auto decoded = PVModel::modelWithArchivedData(data, QStringLiteral("PVViewState"));
        const auto *copy = dynamic_cast<PVViewState *>(decoded.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->page, state.page);
        EXPECT_EQ(copy->zoomScale, state.zoomScale);
        EXPECT_EQ(copy->contentOffset, state.contentOffset);
        EXPECT_TRUE(copy->isEqual(state));
    }
}

}
