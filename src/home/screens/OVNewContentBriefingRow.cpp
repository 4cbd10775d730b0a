/*
 * Turns a briefing into an icon and up to four text lines for a list row, putting "-" where a
 * value is empty.
 */
#include "home/screens/OVNewContentBriefingRow.h"

#include "home/screens/OVHomeTexts.h"
#include "model/Briefing.h"
#include "platform/icu/OVICUDateFormat.h"
#include "ui/OVUIUtilities.h"

namespace {

QString newContentBriefingText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}

OVNewContentRowContent OVNewContentBriefingRow::content() const
{
    OVNewContentRowContent content;
    // Without a briefing the content stays empty: no icon and no lines.
    if (!m_briefing)
        return content;
    content.icon = OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_briefing_30px_09pt"));
    content.iconFrame = 36;
    // Stretched icons are drawn by the page's row delegate at the full 36-pixel frame and tinted
    // in the text colour.
    content.iconStretched = true;
    content.lines << newContentBriefingText(m_briefing->displayName());
    content.lines << OVHomeTexts::wordAndValue("Flight ID", newContentBriefingText(m_briefing->flightID()));
    // Without a formatter the STD line is left out altogether, giving three lines instead of four.
    if (m_utcDateFormatter) {
        // A briefing without a departure time shows "-" there, as its other missing values do.
        const QDateTime departure = m_briefing->scheduledTimeOfDeparture();
        content.lines << OVHomeTexts::wordAndValue(
            "STD", departure.isValid() ? m_utcDateFormatter->format(departure) : QStringLiteral("-"));
    }
    content.lines << OVHomeTexts::wordAndValue("OFP Version", newContentBriefingText(m_briefing->revision()));
    return content;
}
