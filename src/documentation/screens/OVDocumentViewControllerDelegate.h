#pragma once

#include <QIcon>
#include <QString>
#include <functional>

class Document;
class DocumentVersion;
class OVNavigationController;
class QWidget;

// How the screens a document module's split screen holds (the grid, the versions screen) ask it
// to act: open a version in its viewer, push a document's versions screen, tell the viewer type,
// ask for and record a read confirmation, switch the module's view mode. The split screen
// implements it; main thread only.
class OVDocumentViewControllerDelegate
{
public:
    virtual ~OVDocumentViewControllerDelegate() = default;
    // A missing navigation controller means the split screen's own; a missing version or one
    // without a document opens the PDF reader without a document.
    virtual void didSelectDocumentVersion(DocumentVersion *version, OVNavigationController *navigationController, QWidget *view,
                                          const QString &searchText) = 0;
    virtual void didSelectDetailDocument(Document *document, const QIcon &icon) = 0;
    virtual QString appTypeForDocument(Document *document) = 0;
    virtual void showConfirmationAlertForDocument(Document *document) = 0;
    virtual void executeConfirmDocument(Document *document) = 0;
    // The completion, when given, runs once the contents pane has settled (never in the
    // confirmation module).
    virtual void switchViewToViewMode(qint64 mode, std::function<void()> completionHandler) = 0;
};
