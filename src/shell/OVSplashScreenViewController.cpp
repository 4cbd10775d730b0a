#include "shell/OVSplashScreenViewController.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <future>
#include <optional>
#include <utility>

namespace {
constexpr int logoWidth = 420;
// A customer logo larger than this is not decoded: the splash must never hang on a bad file.
constexpr qint64 maximumLogoFileSize = 16 * 1024 * 1024;

// The files a logo is chosen from, in the order tried: found on the main thread, read and drawn
// on any.
struct LogoSources
{
    QString customerFile; // "Zaz-ArezOvedo.png" in the Documents folder
    QString shippedCustomerName;
    QString shippedCustomerSvg;
    QString shippedCustomerPng;
    QString productName;
    QString productSvg;
    QString productPng;
    bool operator==(const LogoSources &) const = default;
};

struct Logo
{
    QImage image;
    QString name; // of the shipped logo; empty for the customer's file
};

// A logo drawn ahead, and what it was chosen from.
struct LogoAhead
{
    LogoSources sources;
    std::future<Logo> logo;
};

std::optional<LogoAhead> &logoAhead()
{
    static std::optional<LogoAhead> ahead;
    return ahead;
}

LogoSources logoSources(const QString &themeName)
{
    LogoSources sources;
    sources.customerFile =
        QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Zaz-ArezOvedo.png"));
    const auto shipped = [](const QString &name, const char *suffix) {
        return OVBundle::pathForResource(QStringLiteral("icons/") + name + QLatin1String(suffix));
    };
    sources.shippedCustomerName = QStringLiteral("Zaz-ArezOvedo-%1").arg(themeName);
    sources.shippedCustomerSvg = shipped(sources.shippedCustomerName, ".svg");
    sources.shippedCustomerPng = shipped(sources.shippedCustomerName, ".png");
    sources.productName =
        themeName == QLatin1String("day") ? QStringLiteral("OrvantaLogoNew_day") : QStringLiteral("OrvantaLogoNew_night");
    sources.productSvg = shipped(sources.productName, ".svg");
    sources.productPng = shipped(sources.productName, ".png");
    return sources;
}

// Any thread.
QImage shippedImage(const QString &svg, const QString &png)
{
    if (!svg.isEmpty()) {
        QSvgRenderer renderer(svg);
        if (renderer.isValid()) {
            const QSize size = renderer.defaultSize().scaled(logoWidth, logoWidth, Qt::KeepAspectRatio);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            return image;
        }
    }
    return png.isEmpty() ? QImage() : QImage(png);
}

// Any thread.
Logo drawLogo(const LogoSources &sources)
{
    const QFileInfo customerInfo(sources.customerFile);
    if (customerInfo.isFile() && customerInfo.size() <= maximumLogoFileSize) {
        QImageReader reader(sources.customerFile);
        const QSize size = reader.size();
        if (size.isValid() && size.width() > logoWidth)
            reader.setScaledSize(size.scaled(logoWidth, size.height() * logoWidth / size.width(), Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (!image.isNull())
            return {std::move(image), QString()};
    }
    QImage image = shippedImage(sources.shippedCustomerSvg, sources.shippedCustomerPng);
    if (!image.isNull())
        return {std::move(image), sources.shippedCustomerName};
    return {shippedImage(sources.productSvg, sources.productPng), sources.productName};
}

}

OVSplashScreenViewController::OVSplashScreenViewController(QWidget *parent)
    : QWidget(parent), m_orvantaLogoImageView(new QLabel(this)), m_activityIndicator(new OVActivityIndicator),
      m_logLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("OVSplashScreenViewController"));
    m_orvantaLogoImageView->setAlignment(Qt::AlignCenter);
    m_logLabel->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(3);
    layout->addWidget(m_orvantaLogoImageView, 0, Qt::AlignHCenter);
    layout->addSpacing(36);
    layout->addWidget(m_activityIndicator, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_logLabel, 0, Qt::AlignHCenter);
    layout->addStretch(4);
    viewDidLoad();
}

void OVSplashScreenViewController::viewDidLoad()
{
    m_activityIndicator->setStyle(OVActivityIndicator::Style::Medium);
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (theme)
        theme->customizeActivityIndicator(m_activityIndicator);
    m_activityIndicator->startAnimating();
    const QImage logo = updateCompanyLogo();
    if (!logo.isNull())
        m_orvantaLogoImageView->setPixmap(QPixmap::fromImage(logo));
    if (theme) {
        setAutoFillBackground(true);
        theme->customizeView(this);
        theme->customizeLabel(m_logLabel);
    }
}

void OVSplashScreenViewController::setLogMessage(const QString &message)
{
    m_logMessage = message;
    if (!message.isNull() && OVPreferences::sharedInstance()->isTesting())
        m_logLabel->setText(message);
}

QImage OVSplashScreenViewController::updateCompanyLogo() const
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const LogoSources sources = logoSources(theme ? theme->name() : QString());
    Logo logo;
    if (std::optional<LogoAhead> &ahead = logoAhead()) {
        // Awaited in any case, so that no drawing outlives the start that asked for it.
        LogoAhead taken = std::move(*ahead);
        ahead.reset();
        Logo drawn = taken.logo.get();
        logo = taken.sources == sources ? std::move(drawn) : drawLogo(sources);
    } else {
        logo = drawLogo(sources);
    }
    m_companyLogoName = logo.name;
    return logo.image;
}

void OVSplashScreenViewController::drawLogoAhead(const QString &themeName)
{
    std::optional<LogoAhead> &ahead = logoAhead();
    if (ahead)
        ahead->logo.wait();
    const LogoSources sources = logoSources(themeName);
    ahead = LogoAhead {sources, std::async(std::launch::async, drawLogo, sources)};
}
