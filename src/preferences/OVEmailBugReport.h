#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Who receives a bug-report e-mail and with which subject. The operator configures the
// recipients; the stored form is a dictionary with "subject" and "toRecipients" (the body text
// is never stored, it is the app's own request to describe the issue).
class OVEmailBugReport
{
public:
    OVEmailBugReport() = default;
    // An empty dictionary leaves all three properties unset.
    explicit OVEmailBugReport(const QVariantMap &dictionary);

    // A null text means no subject. For the document report it holds one "%@" for the title.
    QString subject() const { return m_subject; }
    void setSubject(const QString &subject) { m_subject = subject; }
    std::optional<QStringList> toRecipients() const { return m_toRecipients; }
    void setToRecipients(const std::optional<QStringList> &recipients) { m_toRecipients = recipients; }
    QString emailText() const { return m_emailText; }

    QVariantMap dictionaryFromEmailBugReport() const;

private:
    QString m_subject;
    std::optional<QStringList> m_toRecipients;
    QString m_emailText;
};
