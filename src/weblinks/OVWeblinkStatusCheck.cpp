/*
 * Hands out synchronizers that only ask for changes and keeps the newest, so its answer can still
 * be read once the check is over.
 */
#include "weblinks/OVWeblinkStatusCheck.h"

#include "weblinks/OVWeblinkSynchronizer.h"

OVWeblinkStatusCheck::OVWeblinkStatusCheck(StoredCount storedCount) : m_storedCount(std::move(storedCount))
{
}

OVWeblinkStatusCheck::~OVWeblinkStatusCheck() = default;

std::shared_ptr<OVSynchronizer> OVWeblinkStatusCheck::makeSynchronizer()
{
    auto synchronizer = std::make_shared<OVWeblinkSynchronizer>();
    synchronizer->setChecksChangesOnly(true);
    m_latest = synchronizer;
    return synchronizer;
}

std::optional<qint64> OVWeblinkStatusCheck::checkedNewContent() const
{
    return m_latest ? m_latest->checkedNewContent() : std::nullopt;
}

qint64 OVWeblinkStatusCheck::badgeNumber() const
{
    // The presence of an answer decides, not its value: a checked 0 wins over a stored count of 3.
    if (const std::optional<qint64> checked = checkedNewContent())
        return *checked;
    return m_storedCount ? m_storedCount() : 0;
}
