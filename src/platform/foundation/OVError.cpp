/*
 * Carries an error as a comparable value and renders it, with its chain of underlying errors, as
 * one string.
 */
#include "platform/foundation/OVError.h"

OVError::OVError(QString domain, int code, QString title, QString text)
    : m_domain(std::move(domain)), m_code(code), m_title(std::move(title)), m_text(std::move(text))
{
}

// With title "A", text "B", domain "d" and code 5 the result is "A: B (d 5)"; without a title it
// is "B (d 5)".
QString OVError::description() const
{
    QString line = m_title;
    if (!m_text.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(": ")) + m_text;
    line += QStringLiteral(" (%1 %2)").arg(m_domain).arg(m_code);
    if (m_underlying)
        line += QStringLiteral(" <- ") + m_underlying->description();
    return line;
}

// User information and the underlying error take no part in the comparison.
bool OVError::operator==(const OVError &other) const
{
    return m_domain == other.m_domain && m_code == other.m_code && m_title == other.m_title
        && m_text == other.m_text;
}

bool OVError::fail(OVError *out, const OVError &error)
{
    if (out)
        *out = error;
    return false;
}

QString OVError::appDomain()
{
    return QStringLiteral("com.orvanta.app");
}
