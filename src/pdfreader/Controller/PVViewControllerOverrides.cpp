// The screens and views the reader screen makes through its overrides: each as the class the
// overrides name for it, else the framework class.
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVReaderSearch.h"

#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVBrightnessViewController.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Views/PVSearchHighlightView.h"

#include <mutex>

namespace {

// Makes the classes known under the names that the make methods below look up. Each of those
// methods calls this first, and the strings here must stay the same as the ones they pass.
void readerRegisterSideScreens()
{
    static std::once_flag once;
    // The first caller runs the registration and later calls return at once; a call from another
    // thread meanwhile waits until it is done.
    std::call_once(once, [] {
        PVRegisterClass<PVBrightnessViewController, PVBrightnessViewController>(QStringLiteral("PVBrightnessViewController"), QString());
        // The argument types listed here are repeated in the matching create call. A constructor
        // change has to be made in both places.
        PVRegisterClassWithArguments<PVSearchViewController, PVSearchViewController, std::shared_ptr<PVDocument>, PVSearchViewControllerDelegate *>(
            QStringLiteral("PVSearchViewController"), QString());
        PVRegisterClassWithArguments<PVOutlineViewController, PVOutlineViewController, std::shared_ptr<PVDocument>, PVOutlineViewControllerDelegate *>(
            QStringLiteral("PVOutlineViewController"), QString());
        PVRegisterClassWithArguments<PVSearchHighlightView, PVSearchHighlightView, PVSearchResultRef, QWidget *>(
            QStringLiteral("PVSearchHighlightView"), QString());
        PVRegisterClass<PVDocument, PVDocument>(QStringLiteral("PVDocument"), QString());
        PVOutlineCell::registerClass();
    });
}

} // namespace

PVBrightnessViewController *PVViewController::makeBrightnessViewController()
{
    readerRegisterSideScreens();
    return PVCreateOverriddenInstance<PVBrightnessViewController>(QStringLiteral("PVBrightnessViewController"), m_overrideClassNames);
}

PVSearchViewController *PVViewController::makeSearchViewController()
{
    readerRegisterSideScreens();
    // The search screen reports to m_search, not to this controller, whereas the outline screen
    // below gets the controller itself as its delegate.
    return PVCreateOverriddenInstance<PVSearchViewController, std::shared_ptr<PVDocument>, PVSearchViewControllerDelegate *>(
        QStringLiteral("PVSearchViewController"), m_overrideClassNames, m_document, m_search);
}

PVOutlineViewController *PVViewController::makeOutlineViewController()
{
    readerRegisterSideScreens();
    PVOutlineViewController *outline = PVCreateOverriddenInstance<PVOutlineViewController, std::shared_ptr<PVDocument>, PVOutlineViewControllerDelegate *>(
        QStringLiteral("PVOutlineViewController"), m_overrideClassNames, m_document, this);
    // The cell class is looked up by name separately from the screen, so the rows can be
    // overridden while the outline screen is not. Creation may yield null, hence the test; the
    // null is then returned to the caller.
    if (outline)
        outline->setCellClass(classForClass(QStringLiteral("PVOutlineCell")));
    return outline;
}

PVSearchHighlightView *PVViewController::makeSearchHighlightView(const PVSearchResultRef &result, QWidget *parent)
{
    readerRegisterSideScreens();
    return PVCreateOverriddenInstance<PVSearchHighlightView, PVSearchResultRef, QWidget *>(QStringLiteral("PVSearchHighlightView"),
                                                                                          m_overrideClassNames, result, parent);
}

std::shared_ptr<PVDocument> PVViewController::makeDocumentWithURL(const QUrl &fileURL) const
{
    readerRegisterSideScreens();
    // The shared pointer takes over the new object at once. PVDocument is registered without
    // arguments, so its address is set after creation, and a failed creation returns an empty
    // pointer.
    std::shared_ptr<PVDocument> document(PVCreateOverriddenInstance<PVDocument>(QStringLiteral("PVDocument"), m_overrideClassNames));
    if (document)
        document->setFileURL(fileURL);
    return document;
}

