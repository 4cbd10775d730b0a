#pragma once

#include <QString>

#include <optional>

// The state of a briefing on this device. The store, the servers of both generations, the
// BriefingState.xml record, the peer store rows and the device-to-device messages all carry it as
// the one-character text "0" to "7"; it is converted here and nowhere else, so those texts stay
// exactly as they were.
//
//   text  state            list group              how a briefing gets there
//   "0"   Info             recent                  for information only
//   "1"   Ready            recent                  stored and ready; new versions from a
//                                                  synchronisation, an import, an undone activation
//   "2"   ActiveMaster     active                  activated on the master's device
//   "3"   ActiveNotMaster  active                  activated, this device is not the master's
//   "4"   ActiveBackup     active                  the copy left behind when the active briefing
//                                                  was handed over to another device
//   "5"   Finalized        finalised               finalised here, waiting for the upload
//   "6"   ClosedCopy       closed copies           closed, or finalised on another device
//   "7"   Archived         archived                uploaded, superseded or archived by the crew
//
// A text outside the eight (or none) is no state: it is never active, shows no word and sorts
// with the active group, as the list has always shown it.
enum class BriefingState { Info, Ready, ActiveMaster, ActiveNotMaster, ActiveBackup, Finalized, ClosedCopy, Archived };

// The stored and wire text of a state: "0" to "7".
inline QString briefingStateText(BriefingState state)
{
    return QString(QChar(static_cast<char16_t>(u'0' + static_cast<int>(state))));
}

// The stored text of a state, the null text for none.
inline QString briefingStateText(std::optional<BriefingState> state)
{
    return state ? briefingStateText(*state) : QString();
}

// The state of a stored or received text: none for anything but "0" to "7".
inline std::optional<BriefingState> briefingStateFromText(const QString &text)
{
    if (text.size() != 1 || text.at(0) < u'0' || text.at(0) > u'7')
        return std::nullopt;
    return static_cast<BriefingState>(text.at(0).unicode() - u'0');
}

// Active on this device, master or not ("2" or "3").
inline bool briefingStateIsActive(std::optional<BriefingState> state)
{
    return state == BriefingState::ActiveMaster || state == BriefingState::ActiveNotMaster;
}
