#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The search history of one search field without a screen (the documentation grid): at most four
// strings, lowercased, newest first, stored in the user defaults under the key given at creation.
// Nothing is added before the history is loaded. Filtering changes only the list to show.
// GUI thread.
class OVRecentSearches
{
public:
    static constexpr int maxHistoryCount = 4;

    explicit OVRecentSearches(const QString &searchKey);

    QString recentSearchesKey() const { return m_recentSearchesKey; }
    const std::optional<QStringList> &originalLastSearches() const { return m_originalLastSearches; }
    void setOriginalLastSearches(const std::optional<QStringList> &list) { m_originalLastSearches = list; }
    const std::optional<QStringList> &currentLastSearches() const { return m_currentLastSearches; }
    void setCurrentLastSearches(const std::optional<QStringList> &list) { m_currentLastSearches = list; }

    // Reads the history stored under key; a value that is not a list of strings is an empty history.
    void loadRecentSearchesForKey(const QString &key);
    void addToRecentSearch(const QString &text);
    // The entries that hold the text anywhere, ignoring case; an empty text changes nothing.
    void filterSearchHistoryFor(const QString &text);
    void restoreCurrentSearches() { m_currentLastSearches = m_originalLastSearches; }

private:
    QString m_recentSearchesKey;
    std::optional<QStringList> m_originalLastSearches;
    std::optional<QStringList> m_currentLastSearches;
};
