// The web engine's page printer: an off-screen QWebEnginePage on a profile of its own that keeps
// nothing on disk, loading only what a conversion may load, probed by scripts for what sets the
// page size, then printed to PDF bytes.
#include "pdf/Processor/PVConversionOperation.h"
#include "pdf/PVGlobals.h"
#include "pdf/web/PVWebPagePrinter.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOnDemandModule.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>
#include <vector>

namespace {

// Refuses every navigation (the first load, redirects, frames, links the page follows) to a
// place a conversion may not load.
class PVWebEngineConversionPage : public QWebEnginePage
{
public:
    explicit PVWebEngineConversionPage(QWebEngineProfile *profile) : QWebEnginePage(profile) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return PVConversionOperation::isLoadableURL(url);
    }
};

// Keeps what a page pulls in (images, styles, scripts, frames) to the same places: no local file
// outside the app's home, whatever page asks for it.
class PVWebEngineConversionInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (url.isLocalFile() && !PVConversionOperation::isLoadableURL(url))
            info.block(true);
    }
};

// The number a script answered, from its leading digits ("960px" reads 960); none otherwise.
std::optional<double> pvWebEnginePrinterNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    static const QRegularExpression leading(QStringLiteral("^\\s*([0-9]+(\\.[0-9]*)?)"));
    const QRegularExpressionMatch match = leading.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

// Pages whose body says how big a page is: one image, or slide decks of two known makes.
struct PVWebEnginePrinterProbe
{
    const char *condition;
    const char *width;
    const char *height;
    const char *before;
    double scale;
};

const PVWebEnginePrinterProbe kPVWebEnginePrinterProbes[] = {
    {"document.body.childElementCount == 1 && document.body.firstChild.tagName == 'IMG' && "
     "document.body.firstChild.childElementCount == 0",
     "document.body.firstChild.width", "document.body.firstChild.height", nullptr, 0.6249999906867744},
    {"document.getElementById('BGSlide-0').id == 'BGSlide-0'",
     "window.getComputedStyle(document.getElementById('slideId_1')).width",
     "window.getComputedStyle(document.getElementById('slideId_1')).height",
     "document.body.style.margin = 0;var myObj=document.getElementsByClassName('slideStyle');for(var i=0; i<myObj.length; "
     "i++){myObj[i].style.margin = 0;}",
     0.6249999906867744},
    {"document.body.className == \"s0\" && document.getElementsByClassName('slide').length > 0",
     "window.getComputedStyle(document.getElementsByClassName('slide')[0]).width",
     "window.getComputedStyle(document.getElementsByClassName('slide')[0]).height",
     "var myObj=document.getElementsByClassName('slide');for(var i=0; i<myObj.length; i++){myObj[i].style.overflow = \"scroll\";}",
     1.0},
};

class PVWebEnginePagePrinter final : public PVWebPagePrinter
{
public:
    PVWebEnginePagePrinter() = default;
    ~PVWebEnginePagePrinter() override
    {
        *m_alive = false;
        if (m_page) {
            m_page->triggerAction(QWebEnginePage::Stop);
            m_page->disconnect();
        }
        m_page.reset();
        m_profile.reset();
        m_interceptor.reset();
    }

    void print(const PVWebPagePrintRequest &request, std::function<void(const PVWebPagePrintResult &)> done) override
    {
        OV_ASSERT_MAIN_THREAD();
        m_request = request;
        m_done = std::move(done);
        m_result.pageRect = request.pageRect;
        m_margins = request.margins;
        m_marginsAreDefault = request.marginsAreDefault;
        m_pageRectIsDefault = request.pageRectIsDefault;
        if (!PVConversionOperation::isLoadableURL(request.url)) {
            fail(PVConversionOperation::kErrorNotLoadable,
                 QStringLiteral("%1 may not be converted.").arg(request.url.toDisplayString()));
            return;
        }
        m_profile = std::make_unique<QWebEngineProfile>();
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_interceptor = std::make_unique<PVWebEngineConversionInterceptor>();
        m_profile->setUrlRequestInterceptor(m_interceptor.get());
        m_page = std::make_unique<PVWebEngineConversionPage>(m_profile.get());
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        m_page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        const std::shared_ptr<bool> alive = m_alive;
        QObject::connect(m_page.get(), &QWebEnginePage::loadFinished, m_page.get(), [this, alive](bool ok) {
            if (!*alive || m_loaded)
                return;
            m_loaded = true;
            if (!ok) {
                fail(PVConversionOperation::kErrorLoadFailed,
                     QStringLiteral("Failed to convert: %1 could not be loaded.").arg(m_request.url.toDisplayString()));
                return;
            }
            OVDispatch::after(std::max(0, m_request.delayMs), [this, alive] {
                if (*alive)
                    readTitle();
            });
        });
        m_page->load(request.url);
    }

private:
    void fail(int code, const QString &text)
    {
        PVLogWarning(QStringLiteral("Failed to convert: %1").arg(text));
        m_result.error = OVError(PVErrorDomain(), code, text);
        finish();
    }

    void finish()
    {
        if (!m_done)
            return;
        auto done = std::move(m_done);
        m_done = nullptr;
        done(m_result);
    }

    // Runs a script; then gets its answer, or an invalid value when it failed or gave nothing.
    void evaluate(const QString &script, std::function<void(const QVariant &)> then)
    {
        const std::shared_ptr<bool> alive = m_alive;
        m_page->runJavaScript(script, [alive, then = std::move(then)](const QVariant &value) {
            if (*alive)
                then(value);
        });
    }

    void readTitle()
    {
        evaluate(QStringLiteral("document.title"), [this](const QVariant &value) {
            m_result.title = m_request.title ? *m_request.title : (value.isValid() ? value.toString() : QString());
            probe(0);
        });
    }

    // The probes in order; each acts only while the page rect counts as the default.
    void probe(size_t index)
    {
        if (index >= std::size(kPVWebEnginePrinterProbes) || !m_pageRectIsDefault) {
            printPage();
            return;
        }
        const PVWebEnginePrinterProbe &probe = kPVWebEnginePrinterProbes[index];
        evaluate(QString::fromUtf8(probe.condition), [this, index, &probe](const QVariant &condition) {
            if (condition.typeId() != QMetaType::Bool || !condition.toBool()) {
                this->probe(index + 1);
                return;
            }
            auto measure = [this, index, &probe] {
                evaluate(QString::fromUtf8(probe.width), [this, index, &probe](const QVariant &widthValue) {
                    evaluate(QString::fromUtf8(probe.height), [this, index, &probe, widthValue](const QVariant &heightValue) {
                        const std::optional<double> width = pvWebEnginePrinterNumber(widthValue);
                        const std::optional<double> height = pvWebEnginePrinterNumber(heightValue);
                        if (width && height && *width > 0 && *height > 0) {
                            m_result.pageRect = QRectF(0, 0, *width * probe.scale, *height * probe.scale);
                            if (m_marginsAreDefault)
                                m_margins = QMarginsF(0, 0, 0, 0);
                        }
                        this->probe(index + 1);
                    });
                });
            };
            if (probe.before)
                evaluate(QString::fromUtf8(probe.before), [measure](const QVariant &) { measure(); });
            else
                measure();
        });
    }

    void printPage()
    {
        const QPageLayout layout(QPageSize(m_result.pageRect.size(), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, m_margins, QPageLayout::Point);
        const std::shared_ptr<bool> alive = m_alive;
        m_page->printToPdf(
            [this, alive](const QByteArray &pdf) {
                if (!*alive)
                    return;
                if (pdf.isEmpty()) {
                    fail(PVConversionOperation::kErrorLoadFailed, QStringLiteral("The page could not be printed."));
                    return;
                }
                m_result.pdf = pdf;
                finish();
            },
            layout);
    }

    PVWebPagePrintRequest m_request;
    std::function<void(const PVWebPagePrintResult &)> m_done;
    PVWebPagePrintResult m_result;
    QMarginsF m_margins;
    bool m_marginsAreDefault = true;
    bool m_pageRectIsDefault = true;
    bool m_loaded = false;
    std::unique_ptr<PVWebEngineConversionInterceptor> m_interceptor;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

OV_ONDEMAND_PROVIDE(PVWebPagePrinter, PVWebEnginePagePrinter)
