#pragma once

#include <QProcessEnvironment>
#include <QString>

// Runs a helper program of the test folder in an app home of its own, kept across starts, and
// kills it at a chosen moment: the kill tests start it again and again and look at what it left.
// The child prints "READY" when its work begins; what it prints is returned.
class KillChild
{
public:
    struct Result
    {
        int exitCode = -1;
        bool crashed = false;
        QString output;
    };

    // root: the folder the child's data, settings and caches live in (created as needed).
    KillChild(const QString &programName, const QString &root);

    QString program() const { return m_program; }
    // With killAfterMs >= 0 kills the child that long after it reported READY; otherwise waits
    // for it to end by itself.
    Result run(int killAfterMs) const;

private:
    QProcessEnvironment environment() const;

    QString m_program;
    QString m_root;
};
