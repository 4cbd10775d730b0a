#pragma once

#include <QString>

// The session a user signed in to the second-generation server has: OAuth on, tenant "acme",
// user "jdoe" with the access token "token-1", the server at the given address, and the network
// counted as up whatever the machine's own state. The benchmarks use it too.
namespace TestSignIn {

void signInSecondGeneration(const QString &serverURL);

// The first-generation session: OAuth off, tenant "acme", user "jodoe" with the password
// "secret", the server at the given address, the network counted as up.
void signInFirstGeneration(const QString &serverURL);

}
