#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class OVSynchronizer;
class OVWeblinkSynchronizer;

// The web links' part of a server-status check: each check makes a synchronizer that only asks
// whether the links changed (the tab's synchronisation fetches them), and the latest one's answer
// gives the badge number. One for the life of the process, used on the checker's thread.
class OVWeblinkStatusCheck
{
public:
    // What the badge shows when no check answered (the stored server status's count).
    using StoredCount = std::function<qint64()>;
    explicit OVWeblinkStatusCheck(StoredCount storedCount);
    ~OVWeblinkStatusCheck();

    std::shared_ptr<OVSynchronizer> makeSynchronizer();
    // 1 or 0 as the latest check answered; none before an answer or after a failed check.
    std::optional<qint64> checkedNewContent() const;
    // The latest check's answer, else the stored count.
    qint64 badgeNumber() const;

private:
    StoredCount m_storedCount;
    std::shared_ptr<OVWeblinkSynchronizer> m_latest;
};
