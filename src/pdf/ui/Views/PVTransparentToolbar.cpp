#include "pdf/ui/Views/PVTransparentToolbar.h"

PVTransparentToolbar::PVTransparentToolbar(QWidget *parent) : QToolBar(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMovable(false);
    setFloatable(false);
    // Neither the theme's style sheet nor the style paints a bar behind the items.
    setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; }"));
}

void PVTransparentToolbar::paintEvent(QPaintEvent *)
{
    // Nothing: the items are child widgets and paint themselves.
}
