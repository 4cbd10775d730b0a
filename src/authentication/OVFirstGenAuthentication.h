#pragma once

#include "core/OVLocked.h"

#include <QString>

// The first-generation credential store: the user name and password that first-generation
// requests carry. This form keeps them in memory for the session; signing in fills them.
class OVFirstGenAuthentication
{
public:
    // The first-generation user name: the preference user when it holds a text, otherwise the
    // name given at sign-in; null when there is none.
    QString user() const;
    void setUser(const QString &user);
    QString password() const;
    void setPassword(const QString &password);

private:
    OVLocked<QString> m_user;
    OVLocked<QString> m_password;
};
