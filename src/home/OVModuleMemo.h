#pragma once

#include "home/OVHomeDocumentModule.h"

// The module object of the crew memo tab: its title (the module list's, followed by six blanks)
// and its badge, counted over the memo folder ("WARNING", else the memos still to confirm, else
// the server's count of new memos). The badge follows the start of each documents
// synchronisation; without a memo folder name it is left as it is. Main thread.
class OVModuleMemo : public OVHomeDocumentModule
{
    Q_OBJECT
public:
    explicit OVModuleMemo(QObject *parent = nullptr);

    void updateBadge() override;
    // The memo tab's title without its blanks: the module list's title, else "Crew memo".
    QString memoTitle() const;

protected:
    QString tabTitle() const override;

private:
    void countBadge();
};
