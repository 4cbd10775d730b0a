/*
 * Installs the callbacks through which the document manager, the module, the grid cells and the
 * configurator reach alerts, widgets and screens. Apart from storing them, fill has no effect of
 * its own: each lambda runs later, when its holder needs it. The installed lambdas capture
 * nothing, so each finds what it works on in its arguments or looks it up when called.
 */
#include "documentation/screens/OVDocumentationScreenSeams.h"

#include "core/OVAlertPresenter.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVModuleDocumentation.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentGridViewCell.h"
#include "documentation/screens/OVDocumentPaneScreen.h"
#include "documentation/screens/download/OVDocumentGridDownloadViewController.h"
#include "documentation/screens/folders/OVFolderViewController.h"
#include "documentation/screens/versions/DetailDocumentViewController.h"
#include "model/Document.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVWidgetViewController.h"
#include "ui/WidgetViewControllerDelegate.h"

#include <QPointer>
#include <QToolButton>

void OVDocumentationScreenSeams::fill()
{
    OV_ASSERT_MAIN_THREAD();
    // The document manager's snackbar and alert, over the window.
    OVDocumentManager::Hooks hooks = OVDocumentManager::hooks();
    // The hooks are read, changed in two fields and stored again, so the others already set are
    // kept, among them synchronizeModule, which the progress source below relies on.
    hooks.showSnackbar = [](const QString &text, const QString &imageName) {
        OVUIUtilities::showSnackbarOnViewController(nullptr, text, OVUIUtilities::iconImageWithName(imageName));
    };
    hooks.showAlert = [](const QString &title, const QString &message) { OVAlertPresenter::presentAlert(title, message); };
    OVDocumentManager::setHooks(hooks);
    // The module turns the home strip to its widget when a synchronisation ends; it asks the
    // widget's delegate, whichever strip shows the widget.
    OVModuleDocumentation::setBringWidgetToFront([](QObject *object) {
        // The module passes a plain QObject; null, an object of another type or a widget without a
        // delegate is left alone.
        auto *widget = qobject_cast<OVWidgetViewController *>(object);
        if (widget && widget->delegate())
            widget->delegate()->bringToFront(widget);
    });
    OVDocumentGridViewCell::setProgressSource([]() -> OVSynchronizeModule * {
        // The hook is looked up at each call, so one set after fill is found too; while there is
        // none, the cells get a null source.
        const auto module = OVDocumentManager::hooks().synchronizeModule;
        return module ? module() : nullptr;
    });
    OVDocumentPaneScreens::setFolderScreenMaker([]() -> OVDocumentPaneScreen * { return new OVFolderViewController; });
    OVDocumentPaneScreens::setVersionsScreenMaker([](Document *document, const QIcon &icon) -> OVDocumentPaneScreen * {
        // The screen is made without a parent and not kept here, so its lifetime rests with the
        // caller. A null document gives an empty title.
        auto *screen = new DetailDocumentViewController;
        screen->setDocument(document);
        screen->setDocumentIcon(icon);
        screen->setWindowTitle(document ? document->displayName() : QString());
        return screen;
    });
    // The download list: a sheet over the screen that asked.
    OVDocumentViewControllerConfigurator::setDownloadListPresenter(
        [](QObject *from, const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator) {
            auto *list = new OVDocumentGridDownloadViewController;
            // The list deletes itself when it closes, which is why the close callback below holds
            // it through a QPointer.
            list->setAttribute(Qt::WA_DeleteOnClose);
            list->setConfigurator(configurator);
            // The cast goes sideways from QObject to the delegate interface; a requester that does
            // not implement it leaves the list with a null delegate.
            list->setDownloadDelegate(dynamic_cast<OVDocumentDownloadViewControllerDelegate *>(from));
            // The sheet's bar carries the title and the close item, which tells the delegate.
            OVNavigationController *navigation = nullptr;
            QPointer<OVDocumentGridDownloadViewController> guard(list);
            OVUIUtilities::showControllerAsClosableSheet(list, qobject_cast<QWidget *>(from), QSize(540, 620),
                                                        [guard] {
                                                            if (guard)
                                                                guard->closeAction();
                                                        },
                                                        &navigation);
            // The call above fills navigation through its last argument. If it stays null, or no
            // button is named "closeButton", the list is not given one.
            if (navigation)
                if (auto *close = navigation->findChild<QToolButton *>(QStringLiteral("closeButton")))
                    list->useCloseButton(close);
        });
}
