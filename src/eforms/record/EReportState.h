#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class EReport;

// The rules of the six eForm states: what each allows, the next state after send, save and
// remove, and the list section titles. States are compared ignoring case here; they are stored
// and fetched exactly ("0 definition" ... "5 trashed").
class EReportState
{
public:
    static constexpr qsizetype notFound = -1;

    explicit EReportState(const QString &state = QString()) : m_state(state) {}
    static EReportState stateWithEReport(const EReport *report);
    static EReportState stateWithEReportState(const QString &state) { return EReportState(state); }

    // The six state texts in their fixed order.
    static const QStringList &stateList();
    // The index of the text in the state list, compared exactly; notFound for any other text.
    static qsizetype indexOfState(const QString &state);
    // The state text at index 0 to 5; empty outside.
    static QString stateAtIndex(qsizetype index);
    // Whether one element equals the state ignoring case; an absent state matches nothing.
    static bool eReportStateListContainsState(const QStringList &states, const QString &state);

    QString eReportState() const { return m_state; }
    void setEReportState(const QString &state) { m_state = state; }

    bool canDelete() const;
    bool isTemplate() const;
    bool isReadOnly() const;
    bool canSelect() const;
    bool canSave() const;
    bool canSend() const;
    bool isTrash() const;
    // The next state; empty when the action does not apply.
    QString stateFromSend() const;
    QString stateFromSave() const;
    QString stateFromRemove() const;

    // The localised section title of the given state (not this object's); empty for a text that
    // is none of the six.
    static QString sectionHeaderTitle(const QString &state);
    QString sectionFooterTitle() const;

private:
    bool isOneOf(std::initializer_list<int> indexes) const;
    QString m_state;
};
