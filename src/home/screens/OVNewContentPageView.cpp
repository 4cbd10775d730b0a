/*
 * Shows one list of new content under a header with its count. The page connects a list model to a
 * list view, whose delegate takes each row's content from the model and draws icon and text
 * itself. Count changes refresh the header, and a theme change recolours the page and repaints the
 * rows. The model has to be set before the list shows anything.
 */
#include "home/screens/OVNewContentPageView.h"

#include "home/screens/OVHomeTexts.h"
#include "home/screens/OVNewContentListModel.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeColorsSwiftUI.h"
#include "ui/OVWidgetViewController.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int newContentRowPadding = 8;
constexpr int newContentRowSpacing = 8;
constexpr int newContentLineSpacing = 2;

// Paints one row: the icon in its square frame, then the column of lines (the first in 16
// points, the rest in 13), all in the sheet's text colour.
class NewContentRowDelegate : public QStyledItemDelegate
{
public:
    NewContentRowDelegate(OVNewContentListModel *model, QPointer<OVThemeColorsSwiftUI> colors, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_colors(std::move(colors))
    {
    }

    // Sizing and painting both take their fonts from here, so the measured height matches the
    // drawn text.
    static QFont lineFont(const QFont &base, int line)
    {
        QFont font = base;
        font.setPixelSize(line == 0 ? 16 : 13);
        font.setBold(false);
        return font;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Content is fetched from the model directly and not through data(), which offers the
        // lines only as joined text.
        const OVNewContentRowContent content = m_model->contentAt(index.row());
        int height = 0;
        for (int line = 0; line < content.lines.size(); ++line)
            height += QFontMetrics(lineFont(option.font, line)).height() + (line ? newContentLineSpacing : 0);
        const int icon = content.icon.isNull() ? 0 : content.iconFrame;
        return QSize(option.rect.width(), std::max(height, icon) + 2 * newContentRowPadding);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const OVNewContentRowContent content = m_model->contentAt(index.row());
        // The colours object may be gone by now; then no background is filled and the text uses
        // the view's palette.
        const QColor background = m_colors ? m_colors->tableViewBackgroundColor() : QColor();
        const QColor text = m_colors ? m_colors->textTintColor() : option.palette.color(QPalette::Text);
        painter->save();
        if (background.isValid())
            painter->fillRect(option.rect, background);
        int x = option.rect.left() + newContentRowPadding;
        if (!content.icon.isNull()) {
            const QRect frame(x, option.rect.center().y() - content.iconFrame / 2, content.iconFrame, content.iconFrame);
            // An icon that is not stretched keeps its own size and proportions, at most the
            // frame's, and is centred in the frame below.
            const QSize size = content.iconStretched ? frame.size() : content.icon.actualSize(frame.size());
            // Passing the device pixel ratio gives a pixmap with enough pixels for high-density
            // screens.
            QPixmap pixmap = content.icon.pixmap(size, painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
            // Only stretched icons are treated as templates and tinted; the others keep their own
            // colours.
            if (content.iconStretched && text.isValid())
                pixmap = OVTemplateImage::tinted(pixmap, text);
            const QSize shown = content.iconStretched ? frame.size() : size;
            const QRect target(QPoint(frame.center().x() - shown.width() / 2, frame.center().y() - shown.height() / 2), shown);
            painter->drawPixmap(target, pixmap);
            // QRect::right() is the last pixel inside, hence the extra 1. In a row starting at 0,
            // a 36-pixel frame covers 8 to 43 and the text starts at 52. Without an icon the text
            // starts at the padding, 8.
            x = frame.right() + 1 + newContentRowSpacing;
        }
        int textHeight = 0;
        for (int line = 0; line < content.lines.size(); ++line)
            textHeight += QFontMetrics(lineFont(option.font, line)).height() + (line ? newContentLineSpacing : 0);
        // The block of lines is centred as a whole, so it lines up with the icon even when one is
        // taller than the other. The height must be summed as in sizeHint.
        int y = option.rect.center().y() - textHeight / 2;
        painter->setPen(text);
        for (int line = 0; line < content.lines.size(); ++line) {
            const QFont font = lineFont(option.font, line);
            const QFontMetrics metrics(font);
            painter->setFont(font);
            const QRect lineRect(x, y, option.rect.right() - x - newContentRowPadding, metrics.height());
            // Text too long for the row ends in an ellipsis instead of running into the padding.
            painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(content.lines.at(line), Qt::ElideRight, lineRect.width()));
            y += metrics.height() + newContentLineSpacing;
        }
        // The view uses the same painter for the next rows, so pen and font must not leak out.
        painter->restore();
    }

private:
    // Not owned and not guarded: the model must live as long as the view paints with this
    // delegate.
    OVNewContentListModel *m_model;
    QPointer<OVThemeColorsSwiftUI> m_colors;
};

}

OVNewContentPageView::OVNewContentPageView(const char *sectionWord, OVThemeColorsSwiftUI *themeColors, QWidget *parent)
    : QWidget(parent), m_sectionWord(sectionWord), m_themeColors(themeColors)
{
    m_headerLabel = new QLabel(this);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    m_headerLabel->setAlignment(Qt::AlignHCenter);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("list"));
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->setSelectionMode(QAbstractItemView::NoSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setFocusPolicy(Qt::NoFocus);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights depend on the number of lines and the icon, so the view may not measure one row
    // and reuse its height for the others.
    m_listView->setUniformItemSizes(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 40);
    layout->setSpacing(10);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_listView, 1);
    if (themeColors)
        connect(themeColors, &OVThemeColorsSwiftUI::textTintColorChanged, this, &OVNewContentPageView::applyThemeColors);
}

// The model must not be null, since it is connected without a check. The view does not take
// ownership of it.
void OVNewContentPageView::setListModel(OVNewContentListModel *model)
{
    m_model = model;
    m_listView->setModel(model);
    m_listView->setItemDelegate(new NewContentRowDelegate(model, m_themeColors, m_listView));
    connect(model, &OVNewContentListModel::countChanged, this, &OVNewContentPageView::updateHeader);
    // The model did its first fetch in its constructor, before this connection existed, so the
    // header has to be filled once by hand.
    updateHeader();
    applyThemeColors();
}

void OVNewContentPageView::updateHeader()
{
    // Without a model the count reads 0.
    m_headerLabel->setText(OVHomeTexts::format("%@: %lld", {OVLocalizedString(m_sectionWord),
                                                             QString::number(m_model ? m_model->count() : 0)}));
}

void OVNewContentPageView::applyThemeColors()
{
    // Without a theme the widgets keep their existing palettes.
    if (!m_themeColors)
        return;
    const QColor background = m_themeColors->tableViewBackgroundColor();
    OVWidgetViewController::applyBackgroundColor(this, background);
    OVWidgetViewController::applyBackgroundColor(m_listView, background);
    OVWidgetViewController::applyBackgroundColor(m_listView->viewport(), background);
    QPalette palette = m_headerLabel->palette();
    palette.setColor(QPalette::WindowText, m_themeColors->textTintColor());
    m_headerLabel->setPalette(palette);
    // The delegate reads the colours while painting, so visible rows change only once they are
    // repainted.
    m_listView->viewport()->update();
}
