#pragma once

#include "webforms/screens/OVWebFormViewController.h"

#include <QPointer>

class OVSynchronizeModule;

// The news page of the home screen: "newsticker.html" in the news-ticker folder, which reads the
// "news.json" this screen writes beside it from the stored news. The document is written and the
// page loaded when the screen opens, when a run of the news synchronizer it was given ends
// (leaves state 2) and after a login (which first clears the news); a logout reloads the page.
// Links to outside pages open outside the app (http and https only; others are refused), links
// in embedded frames load there.
class OVNewsViewController : public OVWebFormViewController
{
    Q_OBJECT
public:
    // The synchronizer is the news module's (none: no run rewrites the page).
    explicit OVNewsViewController(OVSynchronizeModule *newsSynchronizer = nullptr, QWidget *parent = nullptr);
    ~OVNewsViewController() override;

    // The page language: "de" when the locale's language code contains "de", otherwise "en".
    static QString pageLanguage(const QString &languageCode);

    void load() override;
    void updateNews();
    void resetNews();

protected:
    void viewDidLoad() override;
    void didFinishNavigation() override;
    void didFailNavigation() override;
    bool decidePolicyForNavigationAction(const OVWebNavigationAction &action) override;
    void customizeAppearance() override;

private:
    void updateLanguage();

    QPointer<OVSynchronizeModule> m_homeSynchronize;
    int m_lastSyncState = 0;
    // A load of the page has been asked for and has not failed: the page shows the document (or
    // is about to), so an unchanged document needs no new load.
    bool m_pageLoadedOrLoading = false;
};
