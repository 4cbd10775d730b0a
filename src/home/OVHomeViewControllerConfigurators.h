#pragma once

#include "documentation/OVDocumentViewControllerConfigurator.h"

// The document screens set up for the read-confirmation tab: its root title, its module, its
// remembered view mode, and a synchronisation that sends the confirmations only.
class OVConfirmationViewControllerConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    QString rootFolderTitle() const override;
    qint64 lastViewMode() const override;
    void startSynchronization(QObject *from) override;
    OVDocumentModuleKind moduleKind() const override { return OVDocumentModuleKind::confirmation; }
    QString moduleName() const override { return QStringLiteral("moduleConfirmation"); }
    const char *moduleClassName() const override { return "OVModuleConfirmation"; }
};

// The document screens set up for the notices tab.
class OVNoticesViewControllerConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    QString rootFolderTitle() const override;
    qint64 lastViewMode() const override;
    OVDocumentModuleKind moduleKind() const override { return OVDocumentModuleKind::notices; }
    QString moduleName() const override { return QStringLiteral("moduleNotices"); }
    const char *moduleClassName() const override { return "OVModuleNotices"; }
};

// The document screens set up for the crew memo tab.
class OVMemoViewControllerConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    QString rootFolderTitle() const override;
    qint64 lastViewMode() const override;
    OVDocumentModuleKind moduleKind() const override { return OVDocumentModuleKind::memo; }
    QString moduleName() const override { return QStringLiteral("moduleMemo"); }
    const char *moduleClassName() const override { return "OVModuleMemo"; }
};
