#include "pdf/Controller/PVViewController.h"
#include "pdf/Controller/PVViewControllerView.h"
#include "pdf/PVDocument.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>

namespace {

class ViewControllerTest : public TestAppHomeFixture {};

TEST_F(ViewControllerTest, ControllerNamesItselfOnTheDocumentAndStaysInsideItsPages)
{
    auto document = PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF({{}, {}, {}}));
    {
        PVViewController controller(document.get());
        EXPECT_EQ(document->displayingPdfController(), &controller);
        EXPECT_TRUE(qobject_cast<PVViewControllerView *>(controller.rootView()));
        EXPECT_TRUE(controller.setPage(2, false));
        EXPECT_EQ(document->displayingPage(), 2u);
        EXPECT_FALSE(controller.setPage(3, false));
        EXPECT_EQ(controller.page(), 2u);

        // Off screen only the page is taken; the rest waits.
        controller.setViewState(PVViewState{1, QPointF(5, 6), 2.0}, false);
        EXPECT_EQ(controller.page(), 1u);
        EXPECT_EQ(controller.viewState().zoomScale, 1.0);
        EXPECT_EQ(controller.pendingViewState().zoomScale, 2.0);
        controller.show();
        controller.setViewState(PVViewState{0, PVViewState::noContentOffset(), 3.0}, false);
        EXPECT_EQ(controller.viewState().zoomScale, 3.0);
        EXPECT_NE(controller.viewState().contentOffset, PVViewState::noContentOffset());
    }
    EXPECT_EQ(document->displayingPdfController(), nullptr);
}

}
