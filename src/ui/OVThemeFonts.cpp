#include "ui/OVThemeFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {
QString installedSansFamily()
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate : {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}) {
            if (families.contains(candidate))
                return candidate;
        }
        return QStringLiteral("Sans Serif");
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
        font.setPointSizeF(pointSize);
    if (fontName.endsWith(QLatin1String("-Bold"), Qt::CaseInsensitive))
        font.setWeight(QFont::Bold);
    return font;
}

QFont OVThemeFonts::themeFontKeepingSize(const QFont &current)
{
    QFont font(familyForName(QString::fromLatin1(regularFontName)));
    if (current.pointSizeF() > 0)
        font.setPointSizeF(current.pointSizeF());
    else if (current.pixelSize() > 0)
        font.setPixelSize(current.pixelSize());
    return font;
}

qreal OVThemeFonts::systemFontSize()
{
    const qreal size = QGuiApplication::font().pointSizeF();
    return size > 0 ? size : 10.0;
}
