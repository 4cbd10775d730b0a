#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class OVModule;

// The document module a document screen belongs to.
enum class OVDocumentModuleKind { documentation, confirmation, notices, memo };

// What differs between the four document modules (documentation, read confirmation, notices,
// crew memo) that share one family of screens: the root title of the folder tree, the module
// object, the remembered view mode and what a user-started synchronisation does. This base is the
// documentation module's and the fallback of every other name; the read-confirmation, notices and
// memo modules register their subclasses with the factory. No stored fields: every answer is
// computed when asked, so a changed preference or a module registered later is seen at once.
// Main thread only.
class OVDocumentViewControllerConfigurator : public std::enable_shared_from_this<OVDocumentViewControllerConfigurator>
{
public:
    virtual ~OVDocumentViewControllerConfigurator() = default;

    // The title of the folder tree's root level.
    virtual QString rootFolderTitle() const;
    // The registered module of this kind, or none when it is missing or of another class.
    virtual OVModule *module() const;
    // The current value of the module's remembered-mode preference, as stored (0 when never set).
    virtual qint64 lastViewMode() const;
    // Asked by the grid (from) once it made sure a synchronisation may start. Returns at once: the
    // download list (with documentDownloadPriorityEnabled) or the full documentation
    // synchronisation follows on a later pass of the main queue.
    virtual void startSynchronization(QObject *from);
    virtual OVDocumentModuleKind moduleKind() const { return OVDocumentModuleKind::documentation; }

    // The registry name module() looks up and the class the module must be of.
    virtual QString moduleName() const { return QStringLiteral("moduleDocumentation"); }
    virtual const char *moduleClassName() const { return "OVModuleDocumentation"; }

    // Opens the download list over the calling grid with the given configurator; installed by the
    // screens. None installed: the priority download list is not available and the full
    // synchronisation runs instead.
    using DownloadListPresenter =
        std::function<void(QObject *from, const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator)>;
    static void setDownloadListPresenter(DownloadListPresenter presenter);
};

// Picks a document module root's configurator from the root screen's restoration identifier
// ("DocumentationModule", "ConfirmationModule", "NoticesModule", "MemoModule"; exact and
// case-sensitive). Identifiers nobody registered a maker for, an empty or unknown one included,
// get the documentation configurator. Never fails.
class OVDocumentViewControllerConfiguratorFactory
{
public:
    using Maker = std::function<std::shared_ptr<OVDocumentViewControllerConfigurator>()>;

    static std::shared_ptr<OVDocumentViewControllerConfigurator>
    createDocumentViewControllerConfiguratorWithModule(const QString &identifier);
    // The app's root registers the makers of the modules above (each identifier a seam of the
    // registry); an empty maker removes one.
    static void registerConfiguratorMaker(const QString &identifier, Maker maker);
};
