#pragma once

#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"

#include <QStringList>

// The second-generation briefing page bridge, keeping every script it hands back to the page (the
// promises it answers) and counting how often it made the section's file anew.
class RecordingBriefingBridge : public OVBriefingOrvantaHandlerJS20
{
public:
    QStringList replies;
    int rebuilds = 0;

    void recreateSectionFile() override
    {
        ++rebuilds;
        OVBriefingOrvantaHandlerJS20::recreateSectionFile();
    }

protected:
    void evaluate(const QString &script, bool queued) override
    {
        replies.append(script);
        OVBriefingOrvantaHandlerJS20::evaluate(script, queued);
    }
};
