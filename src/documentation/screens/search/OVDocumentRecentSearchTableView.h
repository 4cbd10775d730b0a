#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class OVDocumentRecentSearchTableViewCell;
class OVDocumentRecentSearchTableViewDelegate;
class OVRecentSearches;
class QVBoxLayout;

// The rounded list that drops down under the document grid's search field with the recent
// searches matching what was typed (the history's current list, at most four, newest first);
// choosing a row hands its text to the delegate and deselects it at once, so it can be chosen
// again. It shows the history it is given and never changes it. Its height comes from a fixed
// table (contentHeight), not from its layout; it does not scroll. The owner makes one for every
// presentation of the search. Main thread.
class OVDocumentRecentSearchTableView : public QWidget
{
    Q_OBJECT
public:
    explicit OVDocumentRecentSearchTableView(OVRecentSearches *recentSearches, QWidget *parent = nullptr);
    ~OVDocumentRecentSearchTableView() override;

    OVDocumentRecentSearchTableViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVDocumentRecentSearchTableViewDelegate *delegate) { m_delegate = delegate; }
    OVRecentSearches *recentSearches() const { return m_recentSearches; }

    // Shows the current list of this history.
    void updateRecentSearches(OVRecentSearches *recentSearches);
    // 43, 87, 131 or 175 points for one to four rows; 0 for none, more or no list.
    int contentHeight() const;
    void updateColorScheme();

    // The rows shown, in order.
    QList<OVDocumentRecentSearchTableViewCell *> cells() const { return m_cells; }
    QStringList rowTexts() const;
    void didSelectItemAtIndex(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySnapshot(const QStringList &texts);

    OVRecentSearches *m_recentSearches = nullptr;
    OVDocumentRecentSearchTableViewDelegate *m_delegate = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<OVDocumentRecentSearchTableViewCell *> m_cells;
    int m_observerToken = 0;
    bool m_observedOnce = false;
};
