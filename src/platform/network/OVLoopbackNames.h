#pragma once

#include <QString>

// Host names that stand for this machine by their own rules: "localhost" and every name under
// ".localhost" (an address such as "identity.demo.localhost" included) always mean the loopback
// interface, whatever the system's resolver knows of them, and are never sent to a proxy, which
// would look them up on its own machine. The HTTP client connects to such names at 127.0.0.1
// and still names them in its Host header and its TLS peer check. Any thread.
class OVLoopbackNames
{
public:
    // "localhost", "LocalHost.", "a.b.localhost": true; "localhost.example.com", "mylocalhost": false.
    static bool isLoopbackName(const QString &host);
    // The address to connect to for a host name: "127.0.0.1" for a loopback name, the name itself
    // for any other.
    static QString connectAddress(const QString &host);
};
