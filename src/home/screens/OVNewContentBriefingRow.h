#pragma once

#include "home/screens/OVNewContentRowContent.h"

class Briefing;
class OVICUDateFormat;

// One briefing of the new-content sheet: the briefing icon, its name, flight, departure (UTC)
// and flight-plan revision, "-" for each that is missing. Main thread only.
class OVNewContentBriefingRow
{
public:
    OVNewContentBriefingRow(Briefing *briefing, const OVICUDateFormat *utcDateFormatter)
        : m_briefing(briefing), m_utcDateFormatter(utcDateFormatter)
    {
    }
    OVNewContentRowContent content() const;

private:
    Briefing *m_briefing;
    const OVICUDateFormat *m_utcDateFormatter;
};
