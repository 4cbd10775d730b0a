/*
 * Checks which property changes an asynchronous operation announces, and in which order, as it is
 * started, finished or cancelled.
 */
#include "network/OVAsynchronousOperation.h"

#include <gtest/gtest.h>

namespace {

// Its main returns without finishing, so the operation stays executing until the test calls
// finish.
class IdleOperation : public OVAsynchronousOperation
{
public:
    void main() override {}
};

struct Announcements
{
    QStringList lines;
    void follow(OVOperation *operation)
    {
        QObject::connect(operation, &OVOperation::willChangeValue, [this](const QString &key) { lines << "will " + key; });
        QObject::connect(operation, &OVOperation::didChangeValue, [this](const QString &key) { lines << "did " + key; });
    }
};

TEST(AsynchronousOperationTest, StateChangesAreAnnounced)
{
    auto idle = std::make_shared<IdleOperation>();
    Announcements heard;
    heard.follow(idle.get());
    // Finishing before the start has no effect: nothing is announced and the operation stays
    // unfinished.
    idle->finish();
    EXPECT_TRUE(heard.lines.isEmpty());
    EXPECT_FALSE(idle->isFinished());

    // The value was false already, yet the pair is announced: setting it is enough.
    idle->setFinished(false);
    EXPECT_EQ(heard.lines, (QStringList{"will isFinished", "did isFinished"}));

    heard.lines.clear();
    idle->start();
    EXPECT_TRUE(idle->isExecuting());
    idle->finish();
    // The first pair comes from start, the other two from finish, which ends isExecuting before it
    // announces isFinished.
    EXPECT_EQ(heard.lines, (QStringList{"will isExecuting", "did isExecuting", "will isExecuting", "did isExecuting",
                                        "will isFinished", "did isFinished"}));
    EXPECT_FALSE(idle->isExecuting());
    EXPECT_TRUE(idle->isFinished());

    // Cancelled before it began: it finishes without running.
    auto cancelled = std::make_shared<IdleOperation>();
    cancelled->cancel();
    cancelled->start();
    EXPECT_FALSE(cancelled->isExecuting());
    EXPECT_TRUE(cancelled->isFinished());
}

}
