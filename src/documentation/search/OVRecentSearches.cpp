/*
 * Keeps the full history and the list to show side by side: loading and adding set both, filtering
 * narrows only the second. An unset history means "not loaded" and differs from an empty one,
 * which accepts new entries.
 */
#include "documentation/search/OVRecentSearches.h"

#include "platform/foundation/OVUserDefaults.h"

OVRecentSearches::OVRecentSearches(const QString &searchKey) : m_recentSearchesKey(searchKey) {}

void OVRecentSearches::loadRecentSearchesForKey(const QString &key)
{
    const QVariant stored = OVUserDefaults::standardUserDefaults()->objectForKey(key);
    QStringList history;
    if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList) {
        for (const QVariant &entry : stored.toList()) {
            // One entry of another type discards the whole stored list, not just that entry.
            if (entry.typeId() != QMetaType::QString) {
                history.clear();
                break;
            }
            history.append(entry.toString());
        }
    }
    m_originalLastSearches = history;
    m_currentLastSearches = history;
}

void OVRecentSearches::addToRecentSearch(const QString &text)
{
    if (text.isEmpty() || !m_originalLastSearches)
        return;
    const QString entry = text.toLower();
    QStringList history = *m_originalLastSearches;
    // Removing before prepending moves a repeated search to the front: a, b, c, d plus "C" gives
    // c, a, b, d. Adding "e" then makes five, and d drops out.
    history.removeOne(entry);
    history.prepend(entry);
    if (history.size() > maxHistoryCount)
        history.removeLast();
    m_originalLastSearches = history;
    m_currentLastSearches = history;
    OVUserDefaults::standardUserDefaults()->setObject(history, m_recentSearchesKey);
}

void OVRecentSearches::filterSearchHistoryFor(const QString &text)
{
    if (text.isEmpty())
        return;
    if (!m_originalLastSearches) {
        m_currentLastSearches.reset();
        return;
    }
    const QString needle = text.toLower();
    QStringList shown;
    for (const QString &entry : *m_originalLastSearches)
        if (entry.toLower().contains(needle))
            shown.append(entry);
    m_currentLastSearches = shown;
}
