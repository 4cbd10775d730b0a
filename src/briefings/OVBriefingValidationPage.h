#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The window that shows a briefing's finalisation page and answers script evaluations in it, for
// the briefing validation. Made by the on-demand module (the web engine lives there):
// OVOnDemandModule::create<OVBriefingValidationPage>().
//
// The page is the briefing's own content and runs shut in: it reaches no network, no file outside
// the folder it is given, no bridge to the app and no other window; it keeps nothing (no cookies,
// no storage) once closed.
//
// Main thread; callbacks on the main thread.
class OVBriefingValidationPage
{
public:
    virtual ~OVBriefingValidationPage() = default;

    // Shows the window and loads the page file, which must lie inside allowedFolder; loaded hears
    // once with nothing or the error. closedByUser hears when the user closes the window.
    virtual void load(const QString &pageFile, const QString &allowedFolder,
                      std::function<void(std::optional<OVError>)> loaded, std::function<void()> closedByUser) = 0;
    // Evaluates the script in the page; done hears its value, or nothing when it yields no value.
    virtual void evaluate(const QString &script, std::function<void(std::optional<QVariant> value)> done) = 0;
    // Closes the window; no callback is called afterwards.
    virtual void close() = 0;
};

// A script context without a page, for the briefing's configuration scripts: no network, no
// files, no bridge; a script that runs longer than the time limit is stopped. Exceptions are
// ignored. Made by the on-demand module: OVOnDemandModule::create<OVBriefingScriptContext>().
//
// Used on the thread that made it.
class OVBriefingScriptContext
{
public:
    virtual ~OVBriefingScriptContext() = default;

    virtual void setTimeLimit(int milliseconds) = 0;
    // Evaluates the script; console.log does nothing. False when it threw or was stopped.
    virtual bool evaluate(const QString &script, const QString &fileName) = 0;
    // The value of the expression converted to plain values (objects to maps); invalid on failure.
    virtual QVariant value(const QString &expression) = 0;
};
