#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class OVManagedObjectContext;
class OVNewContentPageView;
class OVPageControl;
class OVThemeColorsSwiftUI;
class QLabel;
class QStackedWidget;
class QToolButton;

// The new-content sheet's root: its own bar ("Available for download" and a close button that
// calls onDismiss; the view never dismisses itself) over the swipeable pages of what the device
// knows of and has not downloaded: documents, briefings and eForm templates, each page only
// while its module is enabled. The pages are built at first display and again at every theme
// switch, in the theme colours of its own colours object. Main thread only.
class OVNewContentView : public QWidget
{
    Q_OBJECT
public:
    OVNewContentView(std::function<void()> onDismiss, OVManagedObjectContext *context, QWidget *parent = nullptr);
    ~OVNewContentView() override;

    OVThemeColorsSwiftUI *themeColors() const { return m_themeColors; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QToolButton *closeButton() const { return m_closeButton; }
    OVPageControl *pageIndicator() const { return m_pageIndicator; }
    QStackedWidget *pageView() const { return m_pageView; }
    // The pages in their order: documents, briefings, eForms, those whose module is enabled.
    QList<OVNewContentPageView *> pages() const { return m_pages; }
    void showPage(int index);
    void buildPages();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyThemeColors();

    std::function<void()> m_onDismiss;
    OVManagedObjectContext *m_context;
    OVThemeColorsSwiftUI *m_themeColors;
    QWidget *m_bar;
    QLabel *m_titleLabel;
    QToolButton *m_closeButton;
    QStackedWidget *m_pageView;
    OVPageControl *m_pageIndicator;
    QList<OVNewContentPageView *> m_pages;
    QWidget *m_navigationConfigurator = nullptr;
    int m_swipeStartX = -1;
};
