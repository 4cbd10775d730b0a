#include "ui/OVThemeFonts.h"

#include <QApplication>
#include <QGuiApplication>

QStringList OVThemeFonts::familiesForName(const QString &fontName)
{
    Q_UNUSED(fontName);
    // Every theme font name is a member of the one sans-serif family; the last is the desktop's
    // own sans serif, where neither is installed.
    static const QStringList families{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Sans Serif")};
    return families;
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
