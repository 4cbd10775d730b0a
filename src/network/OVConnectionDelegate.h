#pragma once

class OVConnection;

// Told once, on the connection's own thread, when a connection has finished with or without error.
class OVConnectionDelegate
{
public:
    virtual ~OVConnectionDelegate() = default;
    virtual void ovConnectionDidFinished(OVConnection *connection) = 0;
};
