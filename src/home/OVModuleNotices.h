#pragma once

#include "home/OVHomeDocumentModule.h"

// The module object of the notices tab: its title and its badge ("WARNING" while a notice is past
// its confirmation deadline, else the notices still to confirm, else the server's count of new
// notices). The badge follows the end of each documents synchronisation. Main thread.
class OVModuleNotices : public OVHomeDocumentModule
{
    Q_OBJECT
public:
    explicit OVModuleNotices(QObject *parent = nullptr);

    void updateBadge() override;

protected:
    QString tabTitle() const override;
};
