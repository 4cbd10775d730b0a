#include "preferences/OVEmailBugReport.h"

#include "core/OVLocalized.h"

namespace {

QStringList textList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    QStringList list;
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() == QMetaType::QString)
            list << entry.toString();
    }
    return list;
}

}

OVEmailBugReport::OVEmailBugReport(const QVariantMap &dictionary)
{
    if (dictionary.isEmpty())
        return;
    const QVariant subject = dictionary.value(QStringLiteral("subject"));
    if (subject.typeId() == QMetaType::QString)
        m_subject = subject.toString();
    const QVariant recipients = dictionary.value(QStringLiteral("toRecipients"));
    if (recipients.isValid())
        m_toRecipients = textList(recipients);
    m_emailText = OVLocalizedString("Please, describe the issue:");
}

QVariantMap OVEmailBugReport::dictionaryFromEmailBugReport() const
{
    QVariantMap dictionary;
    if (!m_subject.isNull())
        dictionary.insert(QStringLiteral("subject"), m_subject);
    if (m_toRecipients)
        dictionary.insert(QStringLiteral("toRecipients"), QVariant(*m_toRecipients).toList());
    return dictionary;
}
