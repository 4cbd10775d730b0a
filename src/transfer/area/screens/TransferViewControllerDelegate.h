#pragma once

#include "transfer/area/OVFileItem.h"

#include <QList>

// The host of the transfer file list (the split view): it asks for target folders, changes the
// disk through the folder manager and ends edit mode. Every operation is optional.
class TransferViewControllerDelegate
{
public:
    virtual ~TransferViewControllerDelegate() = default;
    virtual void didSelectFileItem(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void exportFileItem(const OVFileItem &item) { Q_UNUSED(item); }
    virtual void didStartEditing() {}
    virtual void didCanelEditing() {}
    virtual void didFinishEditing() {}
    virtual void deleteFileItems(const QList<OVFileItem> &items) { Q_UNUSED(items); }
    virtual void copyFileItems(const QList<OVFileItem> &items) { Q_UNUSED(items); }
    virtual void moveFileItems(const QList<OVFileItem> &items) { Q_UNUSED(items); }
};
