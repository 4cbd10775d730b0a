#include "ui/OVAppStyle.h"

#include "ui/OVThemeFonts.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

OVAppStyle::OVAppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("OVAppStyle"));
}

void OVAppStyle::install()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    if (!qobject_cast<OVAppStyle *>(QApplication::style()))
        QApplication::setStyle(new OVAppStyle);
    // Every app the process builds has the app's font, also one after another that put the
    // process's font back when it closed.
    OVThemeFonts::configureApplicationFont();
}

QSize OVAppStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
    case CT_ToolButton:
    case CT_TabBarTab:
        result = result.expandedTo(QSize(minimumTapSize, minimumTapSize));
        break;
    case CT_CheckBox:
    case CT_RadioButton:
    case CT_ComboBox:
    case CT_LineEdit:
    case CT_SpinBox:
    case CT_ItemViewItem:
        result.setHeight(qMax(result.height(), minimumTapSize));
        break;
    case CT_MenuItem:
        // Separators stay thin; every entry is a row a finger can hit.
        if (!option || option->type != QStyleOption::SO_MenuItem
            || static_cast<const QStyleOptionMenuItem *>(option)->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(qMax(result.height(), minimumTapSize));
        // Room for the entry's text at the body size beside the check and icon columns.
        result.setWidth(result.width() + 16);
        break;
    default:
        break;
    }
    return result;
}

int OVAppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return 14;
    case PM_SliderControlThickness:
    case PM_SliderThickness:
        return 32;
    case PM_SliderLength:
        return 28;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
