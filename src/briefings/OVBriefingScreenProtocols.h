#pragma once

#include <QString>

#include <functional>

class Briefing;

// A named place inside a briefing section's page and the text shown for it.
class BriefingAnchor
{
public:
    static BriefingAnchor anchorWithName(const QString &name, const QString &text) { return BriefingAnchor(name, text); }
    BriefingAnchor() = default;
    BriefingAnchor(const QString &name, const QString &text) : m_name(name), m_text(text) {}

    QString name() const { return m_name; }
    QString text() const { return m_text; }

private:
    QString m_name;
    QString m_text;
};

// What the briefing list offers its section pages: activation and finalisation, each after the
// user's confirmation. The completion gets (success, cancelled); a cancelled confirmation gives
// (false, true).
class OVBriefingActionManagerProtocol
{
public:
    using Completion = std::function<void(bool success, bool cancelled)>;
    virtual ~OVBriefingActionManagerProtocol() = default;
    virtual void activateMasterBriefing(Briefing *briefing, Completion completion) = 0;
    virtual void activateSecondaryBriefing(Briefing *briefing, Completion completion) = 0;
    virtual void finalizeBriefing(Briefing *briefing, Completion completion) = 0;
};

// The briefing sections list as its pages reach it: opening a section by its mapping section's
// name, at an anchor (an empty text for none).
class OVBriefingContentsViewControllerProtocol
{
public:
    virtual ~OVBriefingContentsViewControllerProtocol() = default;
    virtual void activateSection(const QString &sectionName, const QString &anchorName) = 0;
    virtual void didRecreatedSections() {}
};
