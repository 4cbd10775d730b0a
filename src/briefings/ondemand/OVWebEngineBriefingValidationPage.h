#pragma once

#include "briefings/OVBriefingValidationPage.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class OVBriefingValidationPageWindow;
class OVWebEngineGuardedPage;

// The validation page in the web engine: a window of its own holding a web view whose page lives
// in an off-the-record profile of its own. Every request is checked: only file URLs inside the
// allowed folder (and data URLs) load; the network, other files, new windows, permissions and
// any bridge to the app are refused.
class OVWebEngineBriefingValidationPage : public OVBriefingValidationPage
{
public:
    OVWebEngineBriefingValidationPage();
    ~OVWebEngineBriefingValidationPage() override;

    void load(const QString &pageFile, const QString &allowedFolder, std::function<void(std::optional<OVError>)> loaded,
              std::function<void()> closedByUser) override;
    void evaluate(const QString &script, std::function<void(std::optional<QVariant> value)> done) override;
    void close() override;

private:
    std::shared_ptr<bool> m_alive;
    QPointer<OVBriefingValidationPageWindow> m_window;
    QWebEngineProfile *m_profile = nullptr;
    OVWebEngineGuardedPage *m_page = nullptr;
};
