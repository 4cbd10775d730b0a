#include "ui/OVThemeFonts.h"

#include "platform/application/OVFontConfigurationLoader.h"

#include <QApplication>
#include <QGuiApplication>

QStringList OVThemeFonts::familiesForName(const QString &fontName)
{
    Q_UNUSED(fontName);
    // Every theme font name is a member of the one sans-serif family.
    static const QStringList families{QString::fromLatin1(themeFamily)};
    return families;
}

void OVThemeFonts::configureFamilySubstitutes()
{
    // A font of more than one family makes Qt work out the fallback fonts of the first one as it
    // loads it (a sort of every installed font, several milliseconds), where a font of one family
    // has them worked out only for a character it lacks. So the theme family stands alone where
    // it is installed, and only where it is missing do its stand-ins come in, as substitutes.
    if (!OVFontConfigurationLoader::isFamilyInstalled(QString::fromLatin1(themeFamily)))
        QFont::insertSubstitutions(QString::fromLatin1(themeFamily),
                                   {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
}

QFont OVThemeFonts::fontWithName(const QString &fontName, qreal pointSize)
{
    QFont font;
    font.setFamilies(familiesForName(fontName));
    if (pointSize > 0)
        font.setPixelSize(qMax(1, qRound(pointSize)));
    if (fontName.endsWith(QLatin1String("-Bold"), Qt::CaseInsensitive))
        font.setWeight(QFont::Bold);
    return font;
}

QFont OVThemeFonts::themeFontKeepingSize(const QFont &current)
{
    QFont font;
    font.setFamilies(familiesForName(QString::fromLatin1(regularFontName)));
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
    QFont font;
    font.setFamilies(familiesForName(QString::fromLatin1(regularFontName)));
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
