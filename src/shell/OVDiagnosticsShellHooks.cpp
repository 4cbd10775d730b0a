#include "shell/OVDiagnosticsShellHooks.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "core/OVAlertPresenter.h"
#include "diagnostics/screens/InformationViewController.h"
#include "diagnostics/screens/OVBugReporter.h"
#include "diagnostics/screens/OVSettingsViewController.h"
#include "ui/OVUIUtilities.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace {

// Stands in front of the app's alert presenter while one link is handed to the URL handler, so
// the caller learns the user's answer to the confirmation the handler asks for. Everything else
// goes through to the presenter it stands in front of.
class OVDiagnosticsConfirmationWatch : public OVAlertPresenter
{
public:
    OVDiagnosticsConfirmationWatch(OVAlertPresenter *inner, std::function<void(bool)> answered)
        : m_inner(inner), m_answered(std::move(answered))
    {
    }
    void showAlertWithTitle(const QString &title, const QString &message) override
    {
        m_inner ? m_inner->showAlertWithTitle(title, message) : OVAlertPresenter::presentAlert(title, message);
    }
    void confirmWithTitle(const QString &title, const QString &message, const QString &confirmTitle,
                          const QString &cancelTitle, std::function<void(bool confirmed)> completion) override
    {
        m_asked = true;
        auto answered = m_answered;
        auto chained = [completion, answered](bool confirmed) {
            if (completion)
                completion(confirmed);
            if (answered)
                answered(confirmed);
        };
        if (m_inner)
            m_inner->confirmWithTitle(title, message, confirmTitle, cancelTitle, chained);
        else
            chained(false); // no one to ask: declined, as the presenter's fallback does
    }
    void showMessageAlertOnTop() override
    {
        if (m_inner)
            m_inner->showMessageAlertOnTop();
    }
    void showNoticeWithTitle(const QString &title, const QString &message) override
    {
        if (m_inner)
            m_inner->showNoticeWithTitle(title, message);
    }
    bool asked() const { return m_asked; }

private:
    OVAlertPresenter *m_inner;
    std::function<void(bool)> m_answered;
    bool m_asked = false;
};

}

bool OVDiagnosticsShellHooks::openConfigurationURL(const QUrl &url, std::function<void(bool applied)> applied)
{
    OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler();
    if (!handler)
        return false;
    OVAlertPresenter *previous = OVAlertPresenter::current();
    OVDiagnosticsConfirmationWatch watch(previous, applied);
    OVAlertPresenter::setCurrent(&watch);
    OVError refusal;
    const bool taken = handler->openURL(url, QVariantMap(), &refusal);
    OVAlertPresenter::setCurrent(previous);
    const bool refused = !refusal.domain().isEmpty();
    // A link that needs no confirmation is done when the handler has taken it without a refusal.
    if (taken && !refused && !watch.asked() && applied)
        applied(true);
    // A refusal is shown by the handler already, and is the whole answer.
    return taken || refused;
}

void OVDiagnosticsShellHooks::presentSettings(QWidget *parent)
{
    OVUIUtilities::showControllerAsFormSheet(new OVSettingsViewController, parent ? parent : OVUIUtilities::rootViewController());
}

void OVDiagnosticsShellHooks::presentSystemInformation(QWidget *parent)
{
    OVUIUtilities::showControllerAsFormSheet(new InformationViewController,
                                             parent ? parent : OVUIUtilities::rootViewController());
}

void OVDiagnosticsShellHooks::presentBugReport(QWidget *parent)
{
    // Kept until the next report, as the help menu keeps its reporter.
    static QPointer<OVBugReporter> reporter;
    if (reporter)
        reporter->deleteLater();
    reporter = new OVBugReporter(qApp);
    reporter->displayEmailBugReportFrom(parent ? parent : OVUIUtilities::rootViewController());
}
