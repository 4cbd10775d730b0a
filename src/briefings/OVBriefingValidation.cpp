/*
 * Runs a briefing's validation page to decide whether the briefing is valid for finalising, and
 * reads settings from the briefing's scripts. A run loads finalize.html from the briefing's
 * folder, asks the page repeatedly whether it is done and then reads its verdict. Load errors, a
 * cancelled page, the deadline and the verdict all end in finish, which hands the result to the
 * stored completion. The settings take a separate path: a script context is built, two scripts are
 * run in it and one string is picked from ovConfiguration.
 */
#include "briefings/OVBriefingValidation.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>

namespace {

// One value shared by all validations of the process. It is read when a run starts its deadline,
// so a change leaves a run already under way as it was.
std::atomic<int> briefingValidationTimeout{OVBriefingValidation::defaultValidationTimeout};

OVError briefingValidationError(int code, const QString &text)
{
    return OVError(OVError::appDomain(), code, OVLocalizedString("Error finalizing briefing"), text);
}

// The script's text, or empty when it is missing, unreadable or too large to be a script.
QString briefingValidationScript(const QString &folder, const QString &name)
{
    const QString path = OVSafePath::resolveUnder(folder, name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QFile file(path);
    // The limit is 16 * 1024 * 1024 = 16,777,216 bytes: a file of exactly that size is still read,
    // one byte more is refused. The size is tested first, so an oversized file is not even opened.
    if (file.size() > 16 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

int OVBriefingValidation::validationTimeout()
{
    return briefingValidationTimeout.load();
}

void OVBriefingValidation::setValidationTimeout(int milliseconds)
{
    // Zero and negative values select the default: 1500 is stored as 1500, while 0 or -1 brings
    // back defaultValidationTimeout.
    briefingValidationTimeout.store(milliseconds > 0 ? milliseconds : defaultValidationTimeout);
}

std::unique_ptr<OVBriefingValidation> OVBriefingValidation::validationtWithBriefing(Briefing *briefing)
{
    return std::make_unique<OVBriefingValidation>(briefing);
}

OVBriefingValidation::OVBriefingValidation(Briefing *briefing)
    : m_briefing(briefing), m_alive(std::make_shared<bool>(true))
{
}

Briefing *OVBriefingValidation::briefing() const
{
    return m_briefing.get();
}

OVBriefingValidation::~OVBriefingValidation()
{
    *m_alive = false;
    // The flag is cleared before the page closes, so a page callback set off by closing returns at
    // once and does not reach finish on an object being destroyed.
    if (m_page)
        m_page->close();
}

// A downloaded record alone is not enough: the flight folder's data must be attached and the
// package file must still be on disk, since the file can disappear while the record stays.
bool OVBriefingValidation::isVerifiedForValidation(const Briefing *briefing)
{
    if (!briefing || !BriefingOperations::isDownloaded(briefing) || !briefing->arincEFF())
        return false;
    const QString package = BriefingPackage::localPath(briefing);
    return !package.isEmpty() && QFileInfo(package).isFile();
}

void OVBriefingValidation::validateWithCompletionHandler(CompletionHandler completionHandler)
{
    OV_ASSERT_MAIN_THREAD();
    // Stored before the first check, because finish takes the completion from this member for the
    // early failures too. Those call it before this method returns.
    m_completion = std::move(completionHandler);
    Briefing *briefing = m_briefing.get();
    if (!isVerifiedForValidation(briefing)) {
        OVLog::error(QStringLiteral("Error finalizing briefing: the package of %1 is not verified")
                         .arg(briefing ? briefing->displayName() : QString()));
        finish(false, briefingValidationError(ErrorNotVerified, OVLocalizedString("The briefing package could not be verified")));
        return;
    }
    // Copied out so that the deadline's message can name the briefing without reaching for the
    // object later.
    const QString name = briefing->displayName();
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QString pageFile = folder.isEmpty() ? QString() : OVSafePath::resolveUnder(folder, QStringLiteral("finalize.html"));
    if (pageFile.isEmpty() || !QFileInfo(pageFile).isFile()) {
        // The app's own page is put there at every preparation of the folder: its absence is a
        // copy that failed (logged there), never a definition without a page.
        OVLog::error(QStringLiteral("Error finalizing briefing: the validation page of %1 is missing from %2").arg(name, folder));
        finish(false, briefingValidationError(ErrorNoPage, OVLocalizedString("The validation page could not be prepared")));
        return;
    }
    OVError moduleError;
    m_page = OVOnDemandModule::create<OVBriefingValidationPage>(&moduleError);
    if (!m_page) {
        OVLog::error(QStringLiteral("Error finalizing briefing: %1").arg(moduleError.description()));
        finish(false, moduleError);
        return;
    }

    // Started before the load, the deadline covers loading and polling together. Its handler needs
    // no alive check, since the timer belongs to this object and goes with it.
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    QObject::connect(m_deadline.get(), &QTimer::timeout, [this, name] {
        OVLog::error(QStringLiteral("Error finalizing briefing: the validation page of %1 did not finish in time").arg(name));
        finish(false, briefingValidationError(ErrorTimedOut, OVLocalizedString("The briefing validation did not finish in time")));
    });
    m_deadline->start(validationTimeout());

    const std::weak_ptr<bool> alive = m_alive;
    m_page->load(
        pageFile, folder,
        [this, alive](std::optional<OVError> error) {
            // Three cases end here: the object is gone, its destructor is running (the flag still
            // exists but is false), or finish has already taken the completion, for instance at
            // the deadline.
            if (alive.expired() || !*alive.lock() || !m_completion)
                return;
            if (error) {
                OVLog::error(QStringLiteral("Error finalizing briefing: %1").arg(error->description()));
                finish(false, error);
                return;
            }
            // The by-value parameter copies m_completion before the method moves it back into the
            // member, so the completion is not lost on the way.
            waitForValidationResultWithCompletionHandler(m_completion);
        },
        [this, alive] {
            if (alive.expired() || !*alive.lock() || !m_completion)
                return;
            finish(false, briefingValidationError(ErrorCancelled, OVLocalizedString("The briefing validation was cancelled")));
        });
}

void OVBriefingValidation::waitForValidationResultWithCompletionHandler(CompletionHandler completionHandler)
{
    OV_ASSERT_MAIN_THREAD();
    m_completion = std::move(completionHandler);
    if (!m_page || !m_completion)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    // The trailing blank is the page's contract as the operator's pages were written against it.
    m_page->evaluate(QStringLiteral("window.validationFinished "), [this, alive](std::optional<QVariant> finished) {
        if (alive.expired() || !*alive.lock() || !m_completion || !m_page)
            return;
        // The absence of a value means asking again; a value that is present ends the wait,
        // whatever it holds.
        if (!finished) {
            // One single-shot timer is reused and restarted after an answer has come back, so
            // questions to the page do not pile up. Polling has no limit of its own: the deadline
            // ends it.
            if (!m_poll) {
                m_poll = std::make_unique<QTimer>();
                m_poll->setSingleShot(true);
                QObject::connect(m_poll.get(), &QTimer::timeout, [this] { waitForValidationResultWithCompletionHandler(m_completion); });
            }
            m_poll->start(pollInterval);
            return;
        }
        m_page->evaluate(QStringLiteral("window.globalIsValid"), [this, alive](std::optional<QVariant> valid) {
            if (alive.expired() || !*alive.lock() || !m_completion)
                return;
            // A missing verdict counts as not valid. The error stays empty, which lets the caller
            // tell a briefing judged invalid from a run that failed.
            finish(valid && valid->toBool(), std::nullopt);
        });
    });
}

void OVBriefingValidation::didmissValidationView()
{
    // The timers and the page may each be missing, as finish also comes here from failures that
    // happen before they are made.
    if (m_poll)
        m_poll->stop();
    if (m_deadline)
        m_deadline->stop();
    if (m_page)
        m_page->close();
}

void OVBriefingValidation::finish(bool valid, std::optional<OVError> error)
{
    // The member is emptied before the page closes, so a cancellation reported because of the
    // closing finds no completion and returns; this keeps the result to a single call. The
    // explicit nullptr is needed because a moved-from std::function has unspecified content.
    CompletionHandler completion = std::move(m_completion);
    m_completion = nullptr;
    didmissValidationView();
    if (completion)
        completion(valid, std::move(error));
}

std::unique_ptr<OVBriefingScriptContext> OVBriefingValidation::configureJSContext()
{
    Briefing *briefing = m_briefing.get();
    if (!isVerifiedForValidation(briefing))
        return nullptr;
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    if (folder.isEmpty() || !QFileInfo(QDir(folder).filePath(QStringLiteral("briefing.js"))).exists())
        return nullptr;
    const QString briefingScript = briefingValidationScript(folder, QStringLiteral("briefing.js"));
    const QString validationScript = briefingValidationScript(folder, QStringLiteral("dataValidation.js"));
    if (briefingScript.isEmpty() || validationScript.isEmpty())
        return nullptr;
    OVError error;
    std::unique_ptr<OVBriefingScriptContext> context = OVOnDemandModule::create<OVBriefingScriptContext>(&error);
    if (!context) {
        OVLog::error(QStringLiteral("No script context for the briefing configuration: %1").arg(error.description()));
        return nullptr;
    }
    // The limit is set before either script runs. Both scripts share one context, so globals
    // defined by briefing.js are there when dataValidation.js runs, and the order matters.
    context->setTimeLimit(scriptTimeLimit);
    context->evaluate(briefingScript, QStringLiteral("briefing.js"));
    context->evaluate(validationScript, QStringLiteral("dataValidation.js"));
    return context;
}

QVariantMap OVBriefingValidation::configurationDictionaryInContext(OVBriefingScriptContext *context)
{
    if (!context)
        return {};
    const QVariant value = context->value(QStringLiteral("ovConfiguration"));
    // A missing ovConfiguration, or one of another type, gives an empty map, which
    // configurationValue treats as having no settings.
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// Builds a new context and runs both scripts at each call, so asking for two keys runs them twice.
// An unverified package, an absent script and an unknown key all give the same empty result.
std::optional<QString> OVBriefingValidation::configurationValue(const QString &key)
{
    const std::unique_ptr<OVBriefingScriptContext> context = configureJSContext();
    const QVariantMap configuration = configurationDictionaryInContext(context.get());
    if (configuration.isEmpty() || !configuration.contains(key))
        return std::nullopt;
    const QVariant value = configuration.value(key);
    // Strings are taken without conversion: a setting of 5 gives nothing rather than "5", while an
    // empty string is returned as a value.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> OVBriefingValidation::validationSection()
{
    return configurationValue(QStringLiteral("validationSection"));
}

std::optional<QString> OVBriefingValidation::validationDataTableFileTemplate()
{
    return configurationValue(QStringLiteral("validationDataTableFileTemplate"));
}
