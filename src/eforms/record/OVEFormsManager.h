#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class EReport;

// The eForm the eForms screens show now (the template chosen in the grouped view), and the list
// icon of each state. The screens that share one manager follow activeEFormChanged(). Main thread.
class OVEFormsManager : public QObject
{
    Q_OBJECT
public:
    explicit OVEFormsManager(QObject *parent = nullptr) : QObject(parent) {}

    EReport *activeEForm() const { return m_activeEForm; }
    void setActiveEForm(EReport *report)
    {
        if (m_activeEForm == report)
            return;
        m_activeEForm = report;
        Q_EMIT activeEFormChanged();
    }

    // The icon of the form: a placeholder without a file hash, else one per state (compared
    // ignoring case); a null icon for an unknown state.
    static QIcon imageForeEReport(const EReport *report);
    // Which icon that is: "icon:<name>" for a kit icon, "bundle:<name>.png" for a shipped
    // image; empty for an unknown state.
    static QString imageNameForEReport(const EReport *report);

Q_SIGNALS:
    void activeEFormChanged();

private:
    EReport *m_activeEForm = nullptr;
};
