#include "support/TestLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace {

QString layoutWidgetName(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

bool layoutShows(const QWidget *widget, const QWidget *root)
{
    return widget->isVisibleTo(root) && widget->width() > 0 && widget->height() > 0;
}

// What the ancestors of the widget let show of a rectangle of it, in root's coordinates: nothing
// for a page scrolled away. *scrolled tells whether a scrolling list is among them (one that does
// not page), which cuts a row half scrolled in on purpose.
QRect layoutShownOnRoot(const QWidget *widget, const QRect &rect, QWidget *root, bool *scrolled = nullptr)
{
    QRect shown = QRect(widget->mapTo(root, rect.topLeft()), rect.size()).intersected(root->rect());
    for (QWidget *up = widget->parentWidget(); up && up != root; up = up->parentWidget()) {
        shown = shown.intersected(QRect(up->mapTo(root, QPoint(0, 0)), up->size()));
        if (scrolled && up->objectName() == QLatin1String("qt_scrollarea_viewport") && !up->parentWidget()->property("ovPaged").toBool())
            *scrolled = true;
    }
    return shown;
}

// The text a widget shows and the room it has for it; false for widgets that show no text.
bool layoutTextAndRoom(QWidget *widget, QString *text, int *needed, int *room)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // A wrapped text needs the height its lines take at the label's width.
        if (label->wordWrap() && !label->text().isEmpty()) {
            *text = label->text();
            *needed = label->heightForWidth(label->width());
            *room = label->height();
            return *needed > 0;
        }
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return false;
        *text = label->text();
        const QStringList lines = text->split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        *needed = widest;
        *room = label->contentsRect().width() - 2 * label->margin() - (label->indent() > 0 ? label->indent() : 0);
        return true;
    }
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        // A field the user types into scrolls; one that only shows a value must show it whole.
        if (!field->isReadOnly() || field->text().isEmpty() || field->echoMode() != QLineEdit::Normal)
            return false;
        *text = field->text();
        *needed = field->fontMetrics().horizontalAdvance(*text);
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        const QMargins margins = field->textMargins();
        *room = contents.width() - margins.left() - margins.right() - 4; // the field's own horizontal margin
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (button->text().isEmpty())
            return false;
        // A tool button that draws only its icon keeps its text for the tooltip and the screen reader.
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && !tool->icon().isNull()) {
            Qt::ToolButtonStyle style = tool->toolButtonStyle();
            if (style == Qt::ToolButtonFollowStyle)
                style = Qt::ToolButtonStyle(tool->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
            if (style == Qt::ToolButtonIconOnly)
                return false;
        }
        *text = QString(button->text()).remove(QLatin1Char('&'));
        *needed = button->fontMetrics().horizontalAdvance(*text);
        // A push button's style (its style sheet's padding included) says where its text goes.
        if (auto *push = qobject_cast<QPushButton *>(button); push && push->icon().isNull()) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            if (push->isFlat())
                option.features |= QStyleOptionButton::Flat;
            *room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
            return true;
        }
        // What the button's own layout gives the text: its width less the icon and the style's padding.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        *room = button->width() - icon - 8;
        return true;
    }
    return false;
}

}

QStringList TestLayout::unreadableTexts(QWidget *root)
{
    QStringList faults;
    if (!root)
        return faults;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!layoutShows(widget, root) || widget->property("ovMayElide").toBool())
            continue;
        QString text;
        int needed = 0;
        int room = 0;
        if (!layoutTextAndRoom(widget, &text, &needed, &room))
            continue;
        // What the ancestors let show of it: nothing (a page scrolled away) is no fault; a part
        // is a cut, unless a scrolling list cuts it (a row half scrolled in).
        const QRect onRoot(widget->mapTo(root, QPoint(0, 0)), widget->size());
        bool scrolled = false;
        const QRect shown = layoutShownOnRoot(widget, widget->rect(), root, &scrolled);
        if (shown.isEmpty())
            continue;
        if (needed > room)
            faults << QStringLiteral("%1 '%2': cut to %3 of %4 px").arg(layoutWidgetName(widget), text).arg(room).arg(needed);
        // A line of text squeezed below its font's height is cut at top and bottom.
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->wordWrap()) {
            const int lines = int(label->text().count(QLatin1Char('\n'))) + 1;
            const int height = label->contentsRect().height();
            if (height + 2 < lines * label->fontMetrics().height())
                faults << QStringLiteral("%1 '%2': %3 px high for %4 px of text").arg(layoutWidgetName(widget), text).arg(height).arg(lines * label->fontMetrics().height());
        }
        if (shown != onRoot && !scrolled)
            faults << QStringLiteral("%1 '%2': partly hidden").arg(layoutWidgetName(widget), text);
        QWidget *parent = widget->parentWidget();
        // A label inside a scrolling list's frame stands over the list on purpose (its empty text).
        if (!parent || qobject_cast<QAbstractScrollArea *>(parent))
            continue;
        for (QObject *object : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(object);
            if (!sibling || sibling == widget || sibling->isWindow() || !layoutShows(sibling, root))
                continue;
            // Children drawn over a widget on purpose (overlays, badges) say so.
            if (sibling->property("ovOverlay").toBool() || widget->property("ovOverlay").toBool())
                continue;
            if (widget->geometry().intersects(sibling->geometry()))
                faults << QStringLiteral("%1 '%2' overlaps %3").arg(layoutWidgetName(widget), text, layoutWidgetName(sibling));
        }
    }
    faults << textsUnderIcons(root);
    faults << unreadableRows(root);
    return faults;
}

QStringList TestLayout::textsUnderIcons(QWidget *root)
{
    // The buttons that show only an icon, wherever they stand: one placed over a panel (a collapse
    // chevron) must not lie on a text of another part of the screen.
    QList<QAbstractButton *> icons;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        QString text;
        int needed = 0;
        int room = 0;
        if (layoutShows(button, root) && !button->icon().isNull() && !layoutTextAndRoom(button, &text, &needed, &room))
            icons << button;
    }
    QStringList faults;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!layoutShows(label, root) || label->text().isEmpty() || label->textFormat() == Qt::RichText || label->wordWrap())
            continue;
        // Where the text is drawn, not the whole label: a label may be wider than its text.
        int widest = 0;
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const QRect drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                QSize(std::min(widest, label->contentsRect().width()), std::min(label->fontMetrics().height(), label->contentsRect().height())),
                                                label->contentsRect());
        // Only what its ancestors let show: a page scrolled away shows nothing.
        const QRect onRoot = layoutShownOnRoot(label, drawn, root);
        if (onRoot.isEmpty())
            continue;
        for (QAbstractButton *icon : std::as_const(icons)) {
            if (icon->isAncestorOf(label) || label->isAncestorOf(icon))
                continue;
            const QRect iconOnRoot(icon->mapTo(root, QPoint(0, 0)), icon->size());
            if (onRoot.intersects(iconOnRoot))
                faults << QStringLiteral("%1 '%2' lies under %3").arg(layoutWidgetName(label), label->text(), layoutWidgetName(icon));
        }
    }
    return faults;
}

QStringList TestLayout::unreadableRows(QWidget *root)
{
    QStringList faults;
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        if (!model || !layoutShows(view, root) || view->property("ovMayElide").toBool())
            continue;
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect rect = view->visualRect(index);
            // A row that shows a widget of its own is walked as a widget; one scrolled away is not read.
            if (text.isEmpty() || view->indexWidget(index) || !rect.intersects(view->viewport()->rect()))
                continue;
            const QVariant fontData = index.data(Qt::FontRole);
            const QFontMetrics metrics(fontData.isValid() ? qvariant_cast<QFont>(fontData) : view->font());
            const QStringList lines = text.split(QLatin1Char('\n'));
            int widest = 0;
            for (const QString &line : lines)
                widest = std::max(widest, metrics.horizontalAdvance(line));
            // What the item delegate leaves the text: the row less its icon and its text margins.
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const int icon = index.data(Qt::DecorationRole).isValid() ? view->iconSize().width() + 2 * margin : 0;
            const int room = rect.width() - icon - 2 * margin;
            const QString name = QStringLiteral("%1 row '%2'").arg(layoutWidgetName(view), QString(text).replace(QLatin1Char('\n'), QLatin1String(" / ")));
            if (widest > room)
                faults << QStringLiteral("%1: cut to %2 of %3 px").arg(name).arg(room).arg(widest);
            if (int(lines.size()) * metrics.lineSpacing() > rect.height() + 2)
                faults << QStringLiteral("%1: %2 px high for %3 px of text").arg(name).arg(rect.height()).arg(int(lines.size()) * metrics.lineSpacing());
        }
    }
    return faults;
}

void TestLayout::saveGrab(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
