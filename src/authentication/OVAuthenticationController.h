#pragma once

#include "authentication/OVFirstGenAuthentication.h"

#include <QString>
#include <memory>

// The user session as the request builder and response validation see it: who is signed in, for
// which tenant, with which token and first-generation credential text. Texts that may be absent
// are null QStrings. Values are read from any thread.
class OVAuthenticationController
{
public:
    static OVAuthenticationController *sharedAuthenticationController();
    // Drops the shared controller (tests with a fresh app home).
    static void resetSharedAuthenticationController();

    // The signed-in user name (the preference user); null when nobody is signed in.
    QString user() const;
    // The plain password entered at sign-in (kept by the preferences in the secret store).
    QString password() const;
    // The user's tenant (the preference tenant); null when none is set.
    QString tenant() const;
    // The preference tenant when it holds a text, otherwise "default".
    QString currentTenant() const;
    // The first-generation credential text sent as the SOAP argument and header "password";
    // null when none is stored.
    QString hashedCredentials() const;
    void setHashedCredentials(const QString &credentials);
    // The second-generation bearer token (the preference accessToken); null when there is none.
    QString token() const;

    OVFirstGenAuthentication *firstGenAuthentication() const { return m_firstGenAuthentication.get(); }

private:
    OVAuthenticationController();

    OVLocked<QString> m_hashedCredentials;
    std::unique_ptr<OVFirstGenAuthentication> m_firstGenAuthentication;
};
