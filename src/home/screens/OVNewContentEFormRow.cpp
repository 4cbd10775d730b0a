/*
 * Turns an eForm template into an icon, a name line and a size line for a list row, or into empty
 * content without a template.
 */
#include "home/screens/OVNewContentEFormRow.h"

#include "core/OVUtilities.h"
#include "home/screens/OVHomeTexts.h"
#include "model/EReport.h"
#include "ui/OVUIUtilities.h"

OVNewContentRowContent OVNewContentEFormRow::content() const
{
    OVNewContentRowContent content;
    if (!m_eForm)
        return content;
    content.icon = OVUIUtilities::iconImageWithName(QStringLiteral("docTypeEFormTemplate"));
    const QString name = m_eForm->displayName();
    // The placeholder keeps the size on the second, smaller line.
    content.lines << (name.isEmpty() ? QStringLiteral("-") : name);
    content.lines << OVHomeTexts::wordAndValue("Size", OVUtilities::humanReadableSize(m_eForm->fileSize().toLongLong()));
    return content;
}
