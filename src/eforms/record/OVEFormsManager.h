#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>

class EReport;

// The eForm the eForms screens show now, and the list icon of each state.
class OVEFormsManager
{
public:
    EReport *activeEForm() const { return m_activeEForm; }
    void setActiveEForm(EReport *report) { m_activeEForm = report; }

    // The icon of the form: a placeholder without a file hash, else one per state (compared
    // ignoring case); a null icon for an unknown state.
    static QIcon imageForeEReport(const EReport *report);
    // Which icon that is: "icon:<name>" for a kit icon, "bundle:<name>.png" for a shipped
    // image; empty for an unknown state.
    static QString imageNameForEReport(const EReport *report);

private:
    EReport *m_activeEForm = nullptr;
};
