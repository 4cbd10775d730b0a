#pragma once

#include <QString>

// The names the server status manager (sync/) speaks by, on the floor of the modules that
// observe it. Plain constants; any thread.
class OVServerStatusNames
{
public:
    static QString serverStatusChangedNotification() { return QStringLiteral("serverStatusChanged"); }
};
