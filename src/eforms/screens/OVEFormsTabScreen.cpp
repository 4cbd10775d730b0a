#include "eforms/screens/OVEFormsTabScreen.h"

#include "core/OVLocalized.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "platform/foundation/OVMainThread.h"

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

OVEFormsTabScreen::~OVEFormsTabScreen()
{
    // The list lets go of both before they go.
    setEFormsManager(nullptr);
}
