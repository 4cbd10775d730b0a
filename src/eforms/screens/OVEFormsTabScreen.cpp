/*
 * Runs the eForms list with a manager and a sort controller of its own, and turns app links into
 * actions on that list. openResource splits the path at its slashes and picks a route. A view
 * number goes to switchViewToViewMode, which stores the view name and refreshes the list; an
 * editor link is resolved to an EReport and passed to openEReport. A link that fits no route, or
 * whose form is not found, falls through to one shared error at the end.
 */
#include "eforms/screens/OVEFormsTabScreen.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "platform/foundation/OVMainThread.h"
#include "preferences/OVPreferences.h"

#include <QFileInfo>

// The base class is constructed before the two members exist, so it gets them through its setters
// in the body and not through its constructor.
OVEFormsTabScreen::OVEFormsTabScreen(QWidget *parent)
    : eReportingViewController(parent)
    , m_ownedEFormsManager(std::make_unique<OVEFormsManager>())
    , m_ownedSortController(new OVEReportsSortController(this))
{
    OV_ASSERT_MAIN_THREAD();
    setWindowTitle(OVLocalizedString("eForms"));
    setEFormsManager(m_ownedEFormsManager.get());
    setEReportsSortController(m_ownedSortController);
}

// The owned manager is destroyed after this body but before the base class, so the base must drop
// its pointer here.
OVEFormsTabScreen::~OVEFormsTabScreen()
{
    // The list lets go of both before they go.
    setEFormsManager(nullptr);
}

QString OVEFormsTabScreen::viewNameForViewMode(int mode)
{
    switch (mode) {
    case 1: return cViewGrouped;
    case 2: return cViewDraft;
    case 3: return cViewOutbox;
    default: return cViewAll;
    }
}

void OVEFormsTabScreen::switchViewToViewMode(int mode)
{
    // updateView takes no argument, so the mode has to be in the preference before it runs.
    OVPreferences::sharedInstance()->setEFormsCurrentView(viewNameForViewMode(mode));
    updateView();
}

bool OVEFormsTabScreen::canOpenResource(const QString &resource)
{
    return resource.section(QLatin1Char('/'), 0, 0) == QLatin1String("eforms");
}

void OVEFormsTabScreen::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    OV_ASSERT_MAIN_THREAD();
    const QStringList components = resource.split(QLatin1Char('/'));
    const bool eForms = components.size() > 1 && components.at(0).compare(QLatin1String("eforms"), Qt::CaseInsensitive) == 0;
    const QString route = eForms ? components.at(1) : QString();
    if (route.compare(QLatin1String("editor"), Qt::CaseInsensitive) == 0) {
        EReport *form = nullptr;
        // "eforms/editor/a.erp" gives three components and is looked up by name; "eforms/editor"
        // gives two and uses "serverid". A trailing slash gives an empty third component, which
        // has no "erp" suffix and ends in the error.
        if (components.size() == 3) {
            // A third component names the form's archive and takes precedence over the query.
            const QString name = components.at(2);
            if (QFileInfo(name).suffix().compare(QLatin1String("erp"), Qt::CaseInsensitive) == 0)
                form = CoreDataHelper::eFormFromRelativePath(name, managedObjectContext());
        } else {
            const QString guid = queryDictionary.value(QStringLiteral("serverid")).toString();
            if (!guid.isEmpty()) {
                // The lookup asks for definitions, that is templates; if several share the guid,
                // the first is taken.
                const QList<EReport *> templates = CoreDataHelper::eReportWithGUID(guid, EReport::stateDefinition(), managedObjectContext());
                form = templates.isEmpty() ? nullptr : templates.first();
            }
        }
        if (form) {
            // Refused with an alert while another form is open.
            openEReport(form);
            return;
        }
    } else if (route.compare(QLatin1String("view"), Qt::CaseInsensitive) == 0 && components.size() == 3 && !components.at(2).isEmpty()) {
        // toInt yields 0 for text that is not a number, so such a link shows all eForms.
        switchViewToViewMode(components.at(2).toInt());
        return;
    }
    OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Could not find resource:")));
}
