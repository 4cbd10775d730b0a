#pragma once

#include "briefings/OVBriefingValidationPage.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVStoredObjectRef.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Briefing;
class QTimer;

// Runs a briefing's own validation before it is finalised: shows its finalisation page
// (the app's finalize.html, put in the temporary folder with the briefing's own scripts beside it)
// and polls the page once a second until the page's
// script sets window.validationFinished, then answers window.globalIsValid. It also evaluates the
// briefing's scripts (briefing.js, then dataValidation.js) in a script context without a page to
// read two values of their ovConfiguration object: the section holding the validation and the
// name of a data table file template.
//
// The page and scripts come with the package, so they run only for a briefing whose package is
// stored and was verified against its hash list on expansion, shut in (see
// OVBriefingValidationPage), and for a limited time: a page that never finishes ends the
// validation negatively after validationTimeout(); so does the user closing the window.
//
// Main thread. The completion handler is called once; the window is closed on every path that
// calls it.
class OVBriefingValidation
{
public:
    using CompletionHandler = std::function<void(bool valid, std::optional<OVError> error)>;

    enum ErrorCode { ErrorNotVerified = 4101, ErrorTimedOut = 4102, ErrorCancelled = 4103, ErrorNoPage = 4104 };

    static std::unique_ptr<OVBriefingValidation> validationtWithBriefing(Briefing *briefing);
    explicit OVBriefingValidation(Briefing *briefing);
    ~OVBriefingValidation();

    // The briefing as the store holds it now; null once it is gone.
    Briefing *briefing() const;
    OVBriefingValidationPage *webFormViewController() const { return m_page.get(); }

    void validateWithCompletionHandler(CompletionHandler completionHandler);
    void waitForValidationResultWithCompletionHandler(CompletionHandler completionHandler);
    void didmissValidationView();

    std::optional<QString> validationSection();
    std::optional<QString> validationDataTableFileTemplate();
    // A context with both scripts evaluated, or null when briefing.js or dataValidation.js is
    // missing or empty (or the script engine cannot be loaded).
    std::unique_ptr<OVBriefingScriptContext> configureJSContext();
    static QVariantMap configurationDictionaryInContext(OVBriefingScriptContext *context);

    // Whether the briefing's package is stored and its flight folder was loaded from a verified
    // expansion; only then do its page and scripts run.
    static bool isVerifiedForValidation(const Briefing *briefing);

    // Limits: the whole page validation, the poll interval, and each script evaluation.
    static int validationTimeout();
    static void setValidationTimeout(int milliseconds); // tests; <= 0 restores the default
    static constexpr int defaultValidationTimeout = 120 * 1000;
    static constexpr int pollInterval = 1000;
    static constexpr int scriptTimeLimit = 5 * 1000;

private:
    void finish(bool valid, std::optional<OVError> error);
    std::optional<QString> configurationValue(const QString &key);

    OVStoredObjectRef<Briefing> m_briefing;
    std::unique_ptr<OVBriefingValidationPage> m_page;
    CompletionHandler m_completion;
    std::unique_ptr<QTimer> m_deadline;
    std::unique_ptr<QTimer> m_poll;
    std::shared_ptr<bool> m_alive;
};
