/*
 * Lays out the logo, the indicator and the log line, then themes them and loads the logo, all
 * within the constructor. The logo search goes from the customer's file to a shipped image named
 * after the theme and then to the product logo, and records which shipped name it settled on. A
 * missing theme or image does not stop the screen: the colours or the logo are just left out.
 */
#include "shell/OVSplashScreenViewController.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVKeptDrawing.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The widest a customer logo is decoded, and both sides of the box a shipped SVG is drawn for.
constexpr int logoWidth = 420;
// A customer logo larger than this is not decoded: the splash must never hang on a bad file.
constexpr qint64 maximumLogoFileSize = 16 * 1024 * 1024;
}

OVSplashScreenViewController::OVSplashScreenViewController(QWidget *parent)
    : QWidget(parent), m_orvantaLogoImageView(new QLabel(this)), m_activityIndicator(new OVActivityIndicator),
      m_logLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("OVSplashScreenViewController"));
    m_orvantaLogoImageView->setAlignment(Qt::AlignCenter);
    m_logLabel->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    // Stretches of 3 above and 4 below set the content slightly higher than the middle.
    layout->addStretch(3);
    layout->addWidget(m_orvantaLogoImageView, 0, Qt::AlignHCenter);
    layout->addSpacing(36);
    // The indicator was made without a parent; the layout gives it this screen as parent, which
    // then owns it.
    layout->addWidget(m_activityIndicator, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_logLabel, 0, Qt::AlignHCenter);
    layout->addStretch(4);
    // Comes last because it uses the logo label, the indicator and the log label made above.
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

// The message is kept in every mode, but reaches the label only in testing mode. A null message
// leaves the label's text standing, while an empty, non-null one clears it.
void OVSplashScreenViewController::setLogMessage(const QString &message)
{
    m_logMessage = message;
    if (!message.isNull() && OVPreferences::sharedInstance()->isTesting())
        m_logLabel->setText(message);
}

QImage OVSplashScreenViewController::updateCompanyLogo() const
{
    const QString customerLogo =
        QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Zaz-ArezOvedo.png"));
    const QFileInfo customerInfo(customerLogo);
    // The file's size on disk is checked before anything is read from it.
    if (customerInfo.isFile() && customerInfo.size() <= maximumLogoFileSize) {
        QImageReader reader(customerLogo);
        const QSize size = reader.size();
        // Scaling is set on the reader before the read, so the image comes out at its final size:
        // 840 by 400 gives a height of 400 * 420 / 840 = 200, thus 420 by 200. A logo 420 wide or
        // narrower keeps its size, as does one whose size the reader cannot tell in advance.
        if (size.isValid() && size.width() > logoWidth)
            reader.setScaledSize(size.scaled(logoWidth, size.height() * logoWidth / size.width(), Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull()) {
            // An unreadable customer file does not get here and falls through to the shipped
            // logos.
            m_companyLogoName.clear();
            return image;
        }
    }
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QString themeName = theme ? theme->name() : QString();
    const QString customerAsset = QStringLiteral("Zaz-ArezOvedo-%1").arg(themeName);
    QImage image = loadShippedImage(customerAsset);
    if (!image.isNull()) {
        m_companyLogoName = customerAsset;
        return image;
    }
    // Any theme other than "day", or none at all, gets the night logo. The name is recorded before
    // loading, so it is set even if the image turns out null.
    m_companyLogoName = themeName == QLatin1String("day") ? QStringLiteral("OrvantaLogoNew_day")
                                                          : QStringLiteral("OrvantaLogoNew_night");
    return loadShippedImage(m_companyLogoName);
}

QImage OVSplashScreenViewController::loadShippedImage(const QString &name) const
{
    // The logo has text in it, the dearest kind of drawing: it is read back from the kept
    // drawings (or the build's prepared ones) where it was drawn before, else drawn and kept.
    const QString svg = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
    if (!svg.isEmpty()) {
        const QImage image = OVKeptDrawing::svgImage(svg, QSize(logoWidth, logoWidth), OVKeptDrawing::appFolder());
        if (!image.isNull())
            return image;
    }
    // The PNG is tried when there is no SVG or when drawing it gave nothing.
    const QString png = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".png"));
    return png.isEmpty() ? QImage() : QImage(png);
}
