/*
 * Passes alerts, confirmations, notices and choices to the one installed presenter, or falls back
 * to a log line when there is none. The static entry points check for the main thread, as the
 * shared pointer has no lock. The virtual defaults serve presenters that have no banner or cannot
 * offer a choice.
 */
#include "core/OVAlertPresenter.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"

namespace {
// Borrowed: nothing here clears it when the presenter is destroyed, so its owner must call
// setCurrent(nullptr) first.
OVAlertPresenter *g_presenter = nullptr;
}

OVAlertPresenter *OVAlertPresenter::current() { return g_presenter; }
void OVAlertPresenter::setCurrent(OVAlertPresenter *presenter) { g_presenter = presenter; }

void OVAlertPresenter::presentAlert(const QString &title, const QString &message)
{
    OV_ASSERT_MAIN_THREAD();
    if (g_presenter)
        g_presenter->showAlertWithTitle(title, message);
    else
        OVLog::info(QStringLiteral("Alert: ") + title + QStringLiteral(" - ") + message);
}

void OVAlertPresenter::presentConfirmation(const QString &title, const QString &message, const QString &confirmTitle,
                                           const QString &cancelTitle, std::function<void(bool)> completion)
{
    OV_ASSERT_MAIN_THREAD();
    if (g_presenter) {
        // The completion is handed over here, and the return keeps the refusal below from
        // answering as well.
        g_presenter->confirmWithTitle(title, message, confirmTitle, cancelTitle, std::move(completion));
        return;
    }
    OVLog::info(QStringLiteral("Confirmation declined, nobody to ask: ") + title);
    // Runs before presentConfirmation() returns, so the caller must be ready for an answer during
    // its own call.
    if (completion)
        completion(false);
}

void OVAlertPresenter::presentMessageAlertOnTop()
{
    OV_ASSERT_MAIN_THREAD();
    if (g_presenter)
        g_presenter->showMessageAlertOnTop();
    else
        OVLog::info(QStringLiteral("New content available"));
}

void OVAlertPresenter::showNoticeWithTitle(const QString &title, const QString &message)
{
    // A virtual call, so the notice reaches the derived presenter's own alert.
    showAlertWithTitle(title, message);
}

void OVAlertPresenter::presentNotice(const QString &title, const QString &message)
{
    OV_ASSERT_MAIN_THREAD();
    if (g_presenter)
        g_presenter->showNoticeWithTitle(title, message);
    else
        OVLog::info(QStringLiteral("Notice: ") + title + QStringLiteral(" - ") + message);
}

void OVAlertPresenter::chooseWithTitle(const QString &title, const QString &, const QStringList &, int cancelIndex,
                                       std::function<void(int)> completion)
{
    // The message and the action titles go unused; the completion hears cancelIndex at once,
    // exactly as passed, with no range check.
    OVLog::info(QStringLiteral("Choice cancelled, nobody to ask: ") + title);
    if (completion)
        completion(cancelIndex);
}

void OVAlertPresenter::presentChoice(const QString &title, const QString &message, const QStringList &actionTitles,
                                     int cancelIndex, std::function<void(int)> completion)
{
    OV_ASSERT_MAIN_THREAD();
    if (g_presenter) {
        g_presenter->chooseWithTitle(title, message, actionTitles, cancelIndex, std::move(completion));
        return;
    }
    OVLog::info(QStringLiteral("Choice cancelled, nobody to ask: ") + title);
    // As with a confirmation, the answer comes inside the call, and an empty completion is skipped
    // because calling it would throw.
    if (completion)
        completion(cancelIndex);
}

OV_SEAM(OVAlertPresenter::current, OVAlertPresenter::current(), OVAlertPresenter::setCurrent(nullptr));
