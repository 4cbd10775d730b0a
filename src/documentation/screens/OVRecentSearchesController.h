#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QToolButton;
class OVRecentSearchesController;

// Hears which history row the user picked.
class RecentSearchesDelegate
{
public:
    virtual ~RecentSearchesDelegate() = default;
    virtual void recentSearchesController(OVRecentSearchesController *controller, const QString &selected) = 0;
};

// The search history of one search field as a list screen ("Recent Searches"): the strings the
// user searched for, lowercased, newest first, at most maxHistoryCount (10 unless set), stored in
// the user defaults under recentSearchesKey. The list can be filtered by a beginning (ignoring case
// and accents), a row can be picked (reported to the delegate) or deleted (Delete key or the
// row's context menu; the whole history is shown again). Every change is stored at once.
//
// Shown in a popover (width at most 320) unless its parent is the PDF viewer's search screen,
// where it sits inside that screen; outside a popover it has a close button. GUI thread.
class OVRecentSearchesController : public QWidget
{
    Q_OBJECT
public:
    explicit OVRecentSearchesController(QWidget *parent = nullptr);
    ~OVRecentSearchesController() override;

    RecentSearchesDelegate *delegate() const { return m_delegate; }
    void setDelegate(RecentSearchesDelegate *delegate) { m_delegate = delegate; }
    QString recentSearchesKey() const { return m_recentSearchesKey; }
    void setRecentSearchesKey(const QString &key);
    int maxHistoryCount() const { return m_maxHistoryCount; }
    void setMaxHistoryCount(int count) { m_maxHistoryCount = count; }
    QStringList recentSearches() const { return m_recentSearches; }
    QStringList displayedRecentSearches() const { return m_displayedRecentSearches; }
    QListWidget *tableView() const { return m_tableView; }
    QToolButton *cancelButton() const { return m_cancelButton; }

    void configureRecentSearches();
    void addToRecentSearches(const QString &text);
    void filterResultsUsingString(const QString &text);
    void deleteRow(int row);
    bool isInPopoverPresentation() const;
    void updateColorScheme();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadData();
    void storeAndShow(const QStringList &history);

    RecentSearchesDelegate *m_delegate = nullptr;
    QString m_recentSearchesKey;
    int m_maxHistoryCount = 10;
    QStringList m_recentSearches;
    QStringList m_displayedRecentSearches;
    QListWidget *m_tableView = nullptr;
    QToolButton *m_cancelButton = nullptr;
    class QLabel *m_titleLabel = nullptr;
};
