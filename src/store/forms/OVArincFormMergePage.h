#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The hidden page that merges the values of a filled form into the form's XML file. It is never
// shown. Made by the on-demand module (the web engine lives there):
// OVOnDemandModule::create<OVArincFormMergePage>().
//
// The page is our own resource and runs shut in all the same: it reaches no network, no file but
// the page itself, no bridge to the app and no other window, and keeps nothing once gone.
//
// Main thread; callbacks on the main thread, never inside the call.
class OVArincFormMergePage
{
public:
    struct Result
    {
        std::optional<QVariant> value; // the script's value; none when it gave none
        QString error;                 // what the script threw; empty when it ran through
    };

    virtual ~OVArincFormMergePage() = default;

    // Loads the page file; loaded hears once whether it loaded.
    virtual void load(const QString &pageFile, std::function<void(bool ok)> loaded) = 0;
    // Evaluates the expression in the page; done hears its value or what it threw.
    virtual void evaluate(const QString &expression, std::function<void(const Result &result)> done) = 0;
};
