#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What a web page conversion asks of the printer.
struct PVWebPagePrintRequest
{
    QUrl url;
    // Pages of this rect within these margins; while they count as the default, what the page
    // shows (a single image, a slide deck) may set them instead.
    QRectF pageRect;
    bool pageRectIsDefault = true;
    QMarginsF margins;
    bool marginsAreDefault = true;
    // Replaces the page's own title when given.
    std::optional<QString> title;
    // Wait between the end of loading and printing.
    int delayMs = 50;
};

struct PVWebPagePrintResult
{
    // Loading failed; then there is no PDF.
    std::optional<OVError> error;
    QByteArray pdf;
    QString title;
    QRectF pageRect;
};

// Loads a web page off-screen (no window, no web channel, only http, https and the app's own
// files: PVConversionOperation::isLoadableURL) and prints it to PDF bytes, every page it needs.
// The implementation is the web engine's, in the on-demand module (OVOnDemandModule::create).
//
// Thread contract: made, used and destroyed on the main thread. done is called once, on the main
// thread, unless the printer is destroyed first (which stops the load).
class PVWebPagePrinter
{
public:
    virtual ~PVWebPagePrinter() = default;
    virtual void print(const PVWebPagePrintRequest &request, std::function<void(const PVWebPagePrintResult &)> done) = 0;
};
