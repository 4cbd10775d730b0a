#pragma once

#include "ui/OVContextMenuDefaultHandler.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"

class EReport;

// What the eForms context menu asks of the list that opened it.
class OVContextMenuEFormsHandlerDelegate : public OVContextMenuDefaultHandlerDelegate
{
public:
    virtual void editRemarkForEForm(EReport *report) = 0;
};

// The long-press menu of an eForm row: add or edit the remark (any form but a template), copy
// the form into the transfer area for troubleshooting (drafts, outbox and archive), then the
// favourites item. Main thread; the export zips and copies synchronously.
class OVPContextMenuEFormsHandler : public OVContextMenuDefaultHandler
{
    Q_OBJECT
public:
    static inline const QString cEditEFormRemark = QStringLiteral("cEditEFormRemark");
    static inline const QString cEditEFormExportToTransfer = QStringLiteral("cEditEFormExportToTransfer");

    explicit OVPContextMenuEFormsHandler(QObject *parent = nullptr) : OVContextMenuDefaultHandler(parent) {}

    OVContextMenuItemList contextMenuItems() override;
    OVContextMenuItemList eFormsMenuItems();
    void handleAction(const QString &actionId) override;
    void editEFormRemark(EReport *report);
    // Copies the form's files as "<name of serverPath>.zip" into the transfer area, replacing
    // an earlier copy; false when it failed (the user is told either way).
    bool exportEForm(EReport *report);
    // The transfer-area file of the form: the last component of serverPath with the extension
    // "zip"; empty when that is no safe file name.
    static QString exportTargetPath(const EReport *report);

private:
    EReport *eReport() const;
    void showExportErrorWithEForm(EReport *report, const QString &reason);
};
