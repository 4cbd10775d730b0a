#include "ui/OVThemeFonts.h"

#include "platform/application/OVFontConfigurationLoader.h"

#include <QApplication>
#include <QGuiApplication>

namespace {
QString installedSansFamily()
{
    // Asked of the font configuration, not of Qt's font database: the worker may still be filling
    // the database when the first font is set.
    static const QString family = [] {
        const QString installed =
            OVFontConfigurationLoader::firstInstalledFamily({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
        return installed.isEmpty() ? QStringLiteral("Sans Serif") : installed;
    }();
    return family;
}
}

QString OVThemeFonts::familyForName(const QString &fontName)
{
    Q_UNUSED(fontName);
    // Every theme font name is a member of the one sans-serif family.
    return installedSansFamily();
}

QFont OVThemeFonts::fontWithName(const QString &fontName, qreal pointSize)
{
    QFont font(familyForName(fontName));
    if (pointSize > 0)
        font.setPixelSize(qMax(1, qRound(pointSize)));
    if (fontName.endsWith(QLatin1String("-Bold"), Qt::CaseInsensitive))
        font.setWeight(QFont::Bold);
    return font;
}

QFont OVThemeFonts::themeFontKeepingSize(const QFont &current)
{
    QFont font(familyForName(QString::fromLatin1(regularFontName)));
    if (current.pixelSize() > 0)
        font.setPixelSize(current.pixelSize());
    else if (current.pointSizeF() > 0)
        font.setPointSizeF(current.pointSizeF());
    return font;
}

qreal OVThemeFonts::systemFontSize()
{
    return systemPixelSize;
}

qreal OVThemeFonts::pixelSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // A point is 1/72 inch and Qt's device-independent pixel 1/96 inch.
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * 96.0 / 72.0;
    return systemPixelSize;
}

QFont OVThemeFonts::scaledFont(const QFont &font, qreal factor)
{
    QFont scaled = font;
    scaled.setPixelSize(qMax(1, qRound(pixelSizeOf(font) * factor)));
    return scaled;
}

void OVThemeFonts::configureApplicationFont()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QFont font(familyForName(QString::fromLatin1(regularFontName)));
    font.setPixelSize(systemPixelSize);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setFont(font);
        return;
    }
    QApplication::setFont(font);
    // The platform may give menus, message boxes and tool tips fonts of their own.
    for (const char *className : {"QMenu", "QMenuBar", "QMessageBox", "QTipLabel", "QToolTip"})
        QApplication::setFont(font, className);
}
