#pragma once

#include "platform/store/OVStoredObjectRef.h"
#include "transfer/devices/screens/OVSelectBriefingTableViewController.h"
#include "transfer/devices/screens/OVTransferBriefingDataWebFormController.h"

#include <QPointer>


// "Select source OFP": copies what the crew entered into another version of a briefing (notes,
// favourites, OFP data) into the target version, then shows the target's validation page with
// the ARINC document map and the validation data table handed to updateValidationTableEx.
// Lists the unmerged versions of the briefing whose package differs from the target's.
class OVTransferBriefingDataViewController : public OVSelectBriefingTableViewController
{
    Q_OBJECT
public:
    explicit OVTransferBriefingDataViewController(QWidget *parent = nullptr);

    // Both as the store holds them now (by identity: the sheet may outlive them); null once gone.
    Briefing *sourceBriefing() const;
    void setSourceBriefing(Briefing *briefing);
    Briefing *targetBriefing() const;
    void setTargetBriefing(Briefing *briefing);
    QToolButton *cancelButton() const { return m_cancelButton; }
    OVTransferBriefingDataWebFormController *webFormViewController() const { return m_webFormViewController; }

    QString titleText() const override;
    void setupNavigationItems() override;
    OVPredicate fetchedResultsPredicate() const override;
    void configureUpdateCell(QListWidgetItem *cell, int row) override;
    void didSelectRow(int section, int row) override;

    void doneAction();
    void cancelAction();

    // The map of topic name to ARINC file over all briefing documents, as JSON text.
    static QString arincDocumentMapJSON();
    // The script that hands the map and the target's validation table to the page; none when
    // the configuration names no table or the table cannot be read.
    static std::optional<QString> validationTableScript(Briefing *target);

private:
    void handOverValidationTable();

    OVStoredObjectRef<Briefing> m_sourceBriefing;
    OVStoredObjectRef<Briefing> m_targetBriefing;
    QToolButton *m_cancelButton = nullptr;
    QPointer<OVTransferBriefingDataWebFormController> m_webFormViewController;
};
