#pragma once

#include "core/module/OVModuleURLHandler.h"
#include "eforms/screens/eReportingViewController.h"

#include <memory>

class OVEFormsManager;
class OVEReportsSortController;

// The root screen of the eForms tab: the eForms list with its own eForms manager and sort
// controller, which live as long as the screen. It is also the module's app-link handler:
// "eforms/view/<n>" switches the view (1 grouped, 2 drafts, 3 outbox, any other number all) and
// "eforms/editor/<name>.erp" or "eforms/editor?serverid=<guid>" opens that form (a template as a
// new draft). Main thread only.
class OVEFormsTabScreen : public eReportingViewController, public OVModuleURLHandler
{
    Q_OBJECT
public:
    explicit OVEFormsTabScreen(QWidget *parent = nullptr);
    ~OVEFormsTabScreen() override;

    // The view name of a numeric view mode of a link.
    static QString viewNameForViewMode(int mode);
    // Stores the view mode's name as the current view and shows it.
    void switchViewToViewMode(int mode);

    bool canOpenResource(const QString &resource) override;
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}

private:
    std::unique_ptr<OVEFormsManager> m_ownedEFormsManager;
    OVEReportsSortController *m_ownedSortController = nullptr;
};
