#include "eforms/record/EReportState.h"

#include "core/OVLocalized.h"
#include "model/EReport.h"

const QStringList &EReportState::stateList()
{
    static const QStringList states{EReport::stateDefinition(), EReport::stateSaved(), EReport::stateSubmitted(),
                                    EReport::stateSent(), EReport::stateReceived(), EReport::stateTrashed()};
    return states;
}

EReportState EReportState::stateWithEReport(const EReport *report)
{
    return EReportState(report ? report->state() : QString());
}

qsizetype EReportState::indexOfState(const QString &state)
{
    const qsizetype index = stateList().indexOf(state);
    return index < 0 ? notFound : index;
}

QString EReportState::stateAtIndex(qsizetype index)
{
    return index >= 0 && index < stateList().size() ? stateList().at(index) : QString();
}

bool EReportState::eReportStateListContainsState(const QStringList &states, const QString &state)
{
    if (state.isNull())
        return false;
    for (const QString &candidate : states) {
        if (candidate.compare(state, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool EReportState::isOneOf(std::initializer_list<int> indexes) const
{
    QStringList states;
    for (const int index : indexes)
        states.append(stateAtIndex(index));
    return eReportStateListContainsState(states, m_state);
}

bool EReportState::canDelete() const { return isOneOf({1, 2, 3, 4}); }
bool EReportState::isTemplate() const { return isOneOf({0}); }
bool EReportState::isReadOnly() const { return isOneOf({2, 3}); }
bool EReportState::canSelect() const { return isOneOf({0, 1, 2, 3, 4}); }
bool EReportState::canSave() const { return isOneOf({0, 1}); }
bool EReportState::canSend() const { return isOneOf({0, 1}); }
bool EReportState::isTrash() const { return isOneOf({5}); }

QString EReportState::stateFromSend() const
{
    return isOneOf({0, 1, 4}) ? EReport::stateSubmitted() : QString();
}

QString EReportState::stateFromSave() const
{
    return isOneOf({0, 1, 4}) ? EReport::stateSaved() : QString();
}

QString EReportState::stateFromRemove() const
{
    return isOneOf({0, 1, 4}) ? EReport::stateTrashed() : QString();
}

QString EReportState::sectionHeaderTitle(const QString &state)
{
    static const char *const titles[] = {"eForm Templates", "eForm Drafts", "eForm Outbox",
                                         "eForm Archive", "eForm Inbox", "eForm Trash"};
    for (qsizetype index = 0; index < stateList().size(); ++index) {
        if (stateList().at(index).compare(state, Qt::CaseInsensitive) == 0)
            return OVLocalizedString(titles[index]);
    }
    return {};
}

QString EReportState::sectionFooterTitle() const
{
    if (!canSelect())
        return {};
    return isTemplate() ? OVLocalizedString("Tap to fill out and submit a new eForm") : OVLocalizedString("Tap to view eForm");
}
