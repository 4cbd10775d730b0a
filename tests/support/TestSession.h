#pragma once

// The session the transfer layer reads in a test program (network/OVSessionCredentials): the
// shared authentication controller, as the app's root provides it. The test main provides it for
// the tests that make no root; the assembled app takes it away before it starts, so that only
// its root's fill counts there.
namespace TestSession {

void provideTheAppsSession();
void takeTheAppsSessionAway();

// While alive, nobody is signed in: the transfer layer reads the empty session.
class NobodySignedIn
{
public:
    NobodySignedIn() { takeTheAppsSessionAway(); }
    ~NobodySignedIn() { provideTheAppsSession(); }
    NobodySignedIn(const NobodySignedIn &) = delete;
    NobodySignedIn &operator=(const NobodySignedIn &) = delete;
};

}
