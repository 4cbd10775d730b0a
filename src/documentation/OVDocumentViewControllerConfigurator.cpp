/*
 * Supplies the documentation answers behind the shared document screens and chooses the
 * configurator a screen gets. The app fills two process-wide stores, one presenter and a table of
 * makers, and both are read at the moment of use. The factory runs the maker found for an
 * identifier and otherwise hands out the base object. A requested synchronisation is queued first
 * and then goes either to the presenter or to the document manager.
 */
#include "documentation/OVDocumentViewControllerConfigurator.h"

#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "documentation/OVDocumentManager.h"
#include "module/OVModule.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "preferences/OVPreferences.h"

#include <QHash>
#include <QPointer>

namespace {

OVDocumentViewControllerConfigurator::DownloadListPresenter &configuratorDownloadListPresenter()
{
    static OVDocumentViewControllerConfigurator::DownloadListPresenter presenter;
    return presenter;
}

QHash<QString, OVDocumentViewControllerConfiguratorFactory::Maker> &configuratorMakers()
{
    static QHash<QString, OVDocumentViewControllerConfiguratorFactory::Maker> makers;
    return makers;
}

const QStringList &configuratorIdentifiers()
{
    // The order counts: index 0 is the identifier that takes no maker, and the factory reports an
    // empty seam only for indexes above 0. A new module goes after it.
    static const QStringList identifiers{QStringLiteral("DocumentationModule"), QStringLiteral("ConfirmationModule"),
                                         QStringLiteral("NoticesModule"), QStringLiteral("MemoModule")};
    return identifiers;
}

// The seam of one identifier's maker, by the name the registry knows it under.
QByteArray configuratorMakerSeam(const QString &identifier)
{
    return "OVDocumentViewControllerConfiguratorFactory::registerConfiguratorMaker(" + identifier.toLatin1() + ")";
}

}

QString OVDocumentViewControllerConfigurator::rootFolderTitle() const
{
    return OVLocalizedString("Library");
}

OVModule *OVDocumentViewControllerConfigurator::module() const
{
    const auto &lookUp = OVAppCoreServices::current().moduleByName;
    OVModule *found = lookUp ? lookUp(moduleName()) : nullptr;
    // inherits() compares class names along the superclasses, so a subclass passes too, and no
    // concrete module header is needed here.
    return found && found->inherits(moduleClassName()) ? found : nullptr;
}

qint64 OVDocumentViewControllerConfigurator::lastViewMode() const
{
    return OVPreferences::sharedInstance()->documentationLastViewMode();
}

void OVDocumentViewControllerConfigurator::startSynchronization(QObject *from)
{
    OV_ASSERT_MAIN_THREAD();
    // Keeps this object alive until the queued step has run. It must already be owned by a
    // shared_ptr, as the factory's objects are, or shared_from_this() throws.
    std::shared_ptr<OVDocumentViewControllerConfigurator> self = shared_from_this();
    QPointer<QObject> caller(from);
    OVDispatch::async([self, caller] {
        if (OVPreferences::sharedInstance()->documentDownloadPriorityEnabled()) {
            const DownloadListPresenter &present = configuratorDownloadListPresenter();
            if (present && caller) {
                present(caller, self);
                return;
            }
        }
        // Reached with the preference off, with no presenter, or when the caller was destroyed
        // before this step ran.
        OVDocumentManager manager;
        manager.startDocumentSynchronisationForDocuments({});
    });
}

void OVDocumentViewControllerConfigurator::setDownloadListPresenter(DownloadListPresenter presenter)
{
    configuratorDownloadListPresenter() = std::move(presenter);
}

OV_SEAM(OVDocumentViewControllerConfigurator::setDownloadListPresenter, configuratorDownloadListPresenter(),
        OVDocumentViewControllerConfigurator::setDownloadListPresenter({}));

std::shared_ptr<OVDocumentViewControllerConfigurator>
OVDocumentViewControllerConfiguratorFactory::createDocumentViewControllerConfiguratorWithModule(const QString &identifier)
{
    // A copy, so a maker that changes the table while it runs does not destroy itself. An unknown
    // identifier yields an empty function.
    const Maker maker = configuratorMakers().value(identifier);
    if (maker) {
        // A maker that returns null also ends at the base object, but without a report.
        if (std::shared_ptr<OVDocumentViewControllerConfigurator> made = maker())
            return made;
    } else if (configuratorIdentifiers().indexOf(identifier) > 0) {
        // A module's own tab whose maker nobody filled shows the documentation's answers.
        OVSeams::reportEmpty(configuratorMakerSeam(identifier).constData());
    }
    return std::make_shared<OVDocumentViewControllerConfigurator>();
}

void OVDocumentViewControllerConfiguratorFactory::registerConfiguratorMaker(const QString &identifier, Maker maker)
{
    // The documentation's own identifier always gives the base.
    if (!configuratorIdentifiers().contains(identifier) || identifier == configuratorIdentifiers().first())
        return;
    // Empty functions are never stored, so contains() in the seams below means a maker that can be
    // called.
    if (maker)
        configuratorMakers().insert(identifier, std::move(maker));
    else
        configuratorMakers().remove(identifier);
}

// The makers of the home floor's configurators, each a seam the app's root fills.
#define OV_CONFIGURATOR_MAKER_SEAM(identifier)                                                                         \
    OV_SEAM(OVDocumentViewControllerConfiguratorFactory::registerConfiguratorMaker(identifier),                      \
            configuratorMakers().contains(QStringLiteral(#identifier)),                                                \
            OVDocumentViewControllerConfiguratorFactory::registerConfiguratorMaker(QStringLiteral(#identifier), {}))
// The bare word becomes the key text, so it must be spelled as in configuratorIdentifiers();
// otherwise the registration is ignored.
OV_CONFIGURATOR_MAKER_SEAM(ConfirmationModule);
OV_CONFIGURATOR_MAKER_SEAM(NoticesModule);
OV_CONFIGURATOR_MAKER_SEAM(MemoModule);
