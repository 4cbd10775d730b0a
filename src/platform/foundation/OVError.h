#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

// The app's error value: a domain, an integer code, a title (the localised description) and a
// text (the failure reason), optionally wrapping an underlying error. Errors are values, never
// exceptions; a call that can fail returns bool or an empty value with an OVError* out-parameter,
// or hands std::optional<OVError> to its completion.
class OVError
{
public:
    OVError() = default;
    OVError(QString domain, int code, QString title, QString text = {});

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    // The localised description: what an alert shows as its title.
    const QString &title() const { return m_title; }
    // The localised failure reason: what an alert shows as its text.
    const QString &text() const { return m_text; }
    // Further entries of the error's user information.
    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfoValue(const QString &key, const QVariant &value) { m_userInfo.insert(key, value); }

    const OVError *underlyingError() const { return m_underlying.get(); }
    void setUnderlyingError(const OVError &error) { m_underlying = std::make_shared<OVError>(error); }

    // "title: text (domain code)", for logs.
    QString description() const;

    bool operator==(const OVError &other) const;

    // Writes the error into an optional out-parameter; always returns false for "return fail(...)".
    static bool fail(OVError *out, const OVError &error);

    // The app's one error domain.
    static QString appDomain();

private:
    QString m_domain;
    int m_code = -1;
    QString m_title;
    QString m_text;
    QVariantMap m_userInfo;
    std::shared_ptr<OVError> m_underlying;
};
