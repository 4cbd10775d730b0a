#include "model/OVModelIdentifiers.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {
bool identifierIsCanonicalVersion4(const QString &id)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    return form.match(id).hasMatch();
}
}

// Identifiers are drawn from a pool of the system's random bytes: every one is a canonical
// random UUID, none repeats (also past the pool's refills), and a forked child never hands out
// the identifiers its parent goes on to make.
TEST(ModelIdentifiers, AreCanonicalRandomUUIDsThatNeverRepeatAlsoAcrossAFork)
{
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = OVModelIdentifiers::newUUIDString();
        ASSERT_TRUE(identifierIsCanonicalVersion4(id)) << id.toStdString();
        ASSERT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const QByteArray child = OVModelIdentifiers::newUUIDString().toLatin1();
        (void)!write(fds[1], child.constData(), size_t(child.size()));
        _exit(0);
    }
    close(fds[1]);
    char buffer[64] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(n, 36);
    const QString child = QString::fromLatin1(buffer, 36);
    EXPECT_TRUE(identifierIsCanonicalVersion4(child)) << buffer;
    EXPECT_NE(child, OVModelIdentifiers::newUUIDString());
    EXPECT_FALSE(seen.contains(child));
}
