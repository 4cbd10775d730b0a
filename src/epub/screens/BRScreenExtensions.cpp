/*
 * Gives the reader's screens their bar looks, view pictures and a common way to close. The close
 * button and dismiss both end in dismissOnMainQueue, so a screen is not taken away while its own
 * handler is still running. Bar colours pass through readableBarTint, which swaps a tint that
 * would vanish against the bar.
 */
#include "epub/screens/BRScreenExtensions.h"

#include "epub/reader/BookReaderConfig.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <cmath>

QImage BRScreenExtensions::imageWithColor(const QColor &color)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(color.isValid() ? color : QColor(Qt::white));
    return image;
}

QImage BRScreenExtensions::snapshotImageOfHierarchy(QWidget *view)
{
    // A missing or zero-sized widget has nothing to draw and gives a null image.
    if (!view || view->size().isEmpty())
        return {};
    return view->grab().toImage();
}

QAction *BRScreenExtensions::setCloseButton(QWidget *viewController, const BookReaderConfig &configuration)
{
    // The screen is the parent, so the action is deleted along with it.
    auto *close = new QAction(viewController);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(QObject::tr("Close"));
    const QImage image = BookReaderConfig::bundleImage(QStringLiteral("icon-navbar-close"));
    close->setIcon(image.isNull() ? OVUIUtilities::closeIcon() : QIcon(QPixmap::fromImage(OVTemplateImage::tinted(image, configuration.tintColor()))));
    // The screen is also the connection's context, so the captured pointer is not used once the
    // screen is gone.
    QObject::connect(close, &QAction::triggered, viewController, [viewController] { dismiss(viewController); });
    OVNavigationItem::navigationItemOf(viewController)->setLeftBarButtonItems({close});
    return close;
}

void BRScreenExtensions::dismissOnMainQueue(QWidget *viewController, std::function<void()> completion)
{
    // The screen may be deleted before the queued call runs; the guard then turns null and the
    // dismissal is skipped, but the completion still runs.
    QPointer<QWidget> guarded(viewController);
    OVDispatch::async([guarded, completion = std::move(completion)] {
        if (guarded)
            OVUIUtilities::dismiss(guarded);
        if (completion)
            completion();
    });
}

void BRScreenExtensions::dismiss(QWidget *viewController)
{
    dismissOnMainQueue(viewController);
}

namespace {

double screenRelativeLuminance(const QColor &color)
{
    const auto channel = [](float value) { return value <= 0.03928f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}

QColor BRScreenExtensions::readableBarTint(const QColor &tint, const QColor &barColor, bool night)
{
    const QColor fallback = night ? QColor(Qt::white) : QColor(Qt::black);
    if (!tint.isValid())
        return fallback;
    // With no valid bar colour there is nothing to compare against, so the tint stays.
    if (!barColor.isValid())
        return tint;
    const double a = screenRelativeLuminance(tint);
    const double b = screenRelativeLuminance(barColor);
    const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    // White on a white bar has a contrast of 1 and becomes black by day. On white, a tint passes
    // up to a luminance of about 0.3, since 1.05 / 0.35 is 3. The fallback follows the night flag,
    // not the bar's own colour.
    return contrast >= 3.0 ? tint : fallback;
}

void BRScreenExtensions::applyBarColors(QWidget *viewController, const QColor &tint, const QColor &barColor, bool night)
{
    if (viewController)
        OVNavigationItem::navigationItemOf(viewController)->setBarColors(readableBarTint(tint, barColor, night), barColor);
}

void BRScreenExtensions::applyTitleTextAttributes(QWidget *viewController, bool night)
{
    if (!viewController)
        return;
    QFont font(QStringLiteral("Lato"));
    font.setPixelSize(17);
    font.setWeight(QFont::Light);
    OVNavigationItem::navigationItemOf(viewController)->setTitleTextAttributes(font, night ? QColor(Qt::white) : QColor(Qt::black));
}
