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

QImage BRScreenExtensions::imageWithColor(const QColor &color)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(color.isValid() ? color : QColor(Qt::white));
    return image;
}

QImage BRScreenExtensions::snapshotImageOfHierarchy(QWidget *view)
{
    if (!view || view->size().isEmpty())
        return {};
    return view->grab().toImage();
}

QAction *BRScreenExtensions::setCloseButton(QWidget *viewController, const BookReaderConfig &configuration)
{
    auto *close = new QAction(viewController);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(QObject::tr("Close"));
    const QImage image = BookReaderConfig::bundleImage(QStringLiteral("icon-navbar-close"));
    close->setIcon(image.isNull() ? OVUIUtilities::closeIcon() : QIcon(QPixmap::fromImage(OVTemplateImage::tinted(image, configuration.tintColor()))));
    QObject::connect(close, &QAction::triggered, viewController, [viewController] { dismiss(viewController); });
    OVNavigationItem::navigationItemOf(viewController)->setLeftBarButtonItems({close});
    return close;
}

void BRScreenExtensions::dismissOnMainQueue(QWidget *viewController, std::function<void()> completion)
{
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

void BRScreenExtensions::applyTitleTextAttributes(QWidget *viewController, bool night)
{
    if (!viewController)
        return;
    QFont font(QStringLiteral("Lato"));
    font.setPixelSize(17);
    font.setWeight(QFont::Light);
    OVNavigationItem::navigationItemOf(viewController)->setTitleTextAttributes(font, night ? QColor(Qt::white) : QColor(Qt::black));
}
