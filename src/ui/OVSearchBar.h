#pragma once

#include <QLineEdit>
#include <QPointer>

// A search field with the localised placeholder "Search" that never shows a cancel button, also
// when asked to. searchBarMainView is a slot its users may fill; the bar does not use it.
class OVSearchBar : public QLineEdit
{
    Q_OBJECT
public:
    explicit OVSearchBar(QWidget *parent = nullptr);

    bool showsCancelButton() const { return false; }
    void setShowsCancelButton(bool shows) { Q_UNUSED(shows); }
    void setShowsCancelButton(bool shows, bool animated) { Q_UNUSED(shows); Q_UNUSED(animated); }

    QWidget *searchBarMainView() const { return m_searchBarMainView; }
    void setSearchBarMainView(QWidget *view) { m_searchBarMainView = view; }

private:
    QPointer<QWidget> m_searchBarMainView;
};
