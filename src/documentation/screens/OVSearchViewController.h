#pragma once

#include "ui/OVActivityIndicator.h"

#include <QObject>
#include <QPointer>

class QAction;
class QLineEdit;
class QWidget;
class OVSearchBar;

// The search field of the HTML-zip reader's table of contents: while text is present the field
// shows a spinning indicator where it shows the magnifier otherwise. The indicator runs from the
// first non-empty text until the text is emptied or the owner stops it. GUI thread.
class OVSearchViewController : public QObject
{
    Q_OBJECT
public:
    explicit OVSearchViewController(QWidget *searchResultsController = nullptr, QObject *parent = nullptr);
    ~OVSearchViewController() override;

    // The search bar, made on first use (400 x 44 points, growing with its parent's width).
    OVSearchBar *searchBar();
    OVActivityIndicator *searchActivityIndicator() const { return m_searchActivityIndicator; }
    QWidget *searchResultsController() const { return m_searchResultsController; }
    bool isActive() const { return m_active; }
    // Whether the magnifier is shown (false while the indicator stands in its place).
    bool showsMagnifier() const;

    void startSearchActivityIndicator();
    void stopSearchActivityIndicator();
    QLineEdit *textFieldForSearchBar(QWidget *searchBar) const;

    void searchBarTextDidChange(const QString &text);
    void searchBarTextDidBeginEditing();
    void searchBarTextDidEndEditing();
    void searchBarCancelButtonClicked();
    void searchBarSearchButtonClicked() {}

private:
    void placeIndicator();

    QPointer<QWidget> m_searchResultsController;
    QPointer<OVSearchBar> m_searchBar;
    QPointer<OVActivityIndicator> m_searchActivityIndicator;
    QAction *m_searchBarDefaultLeftView = nullptr;
    bool m_active = false;
};
