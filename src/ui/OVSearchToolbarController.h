#pragma once

#include <QWidget>

class OVSearchToolbarDelegate;
class QLineEdit;
class QPushButton;

// The in-page search bar of the web page screens: a search field with previous, next and cancel
// buttons. It searches nothing itself; every tap and every text change goes to its delegate,
// which finds and steps through the matches.
class OVSearchToolbarController : public QWidget
{
    Q_OBJECT
public:
    explicit OVSearchToolbarController(QWidget *parent = nullptr);
    ~OVSearchToolbarController() override;

    QLineEdit *searchBar() const { return m_searchBar; }
    QPushButton *prevButton() const { return m_prevButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    OVSearchToolbarDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVSearchToolbarDelegate *delegate) { m_delegate = delegate; }

    void prevButtonAction();
    void nextButtonAction();
    void cancelButtonAction();
    bool searchBarShouldBeginEditing() const { return true; }
    bool searchBarShouldEndEditing() const { return true; }
    void searchBarTextDidBeginEditing();
    void searchBarTextDidChange(const QString &text);
    void searchBarTextDidEndEditing();
    void updateColorScheme();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_searchBar = nullptr;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    OVSearchToolbarDelegate *m_delegate = nullptr;
    int m_observerToken = 0;
};
