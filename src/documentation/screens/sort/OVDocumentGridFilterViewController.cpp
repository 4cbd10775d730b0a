/*
 * Fills the sheet's filter section and its list/symbol switch from the preferences and writes each
 * choice straight back. The module kind of the configurator decides which filter list is offered
 * and which last-view-mode preference is read and written; without a configurator the
 * documentation ones apply. Row numbers are the link between the table and m_filterViewModes, so
 * the titles and the modes are built side by side in loadFilterViewModes. The switch has no part
 * in that: it goes through viewModeChanged to the sort state and the view-column preference.
 */
#include "documentation/screens/sort/OVDocumentGridFilterViewController.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/sort/OVDocumentsSortController.h"
#include "preferences/OVPreferences.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVSortState.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVViewsMenuItem.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

OVDocumentGridFilterViewController::OVDocumentGridFilterViewController(
    OVDocumentsSortController *sortController, std::shared_ptr<OVDocumentViewControllerConfigurator> configurator,
    QWidget *parent)
    : OVSortModeFilterViewController(sortController, parent)
    , m_configurator(std::move(configurator))
{
    setObjectName(QStringLiteral("OVDocumentGridFilterViewController"));
    m_sortByTitle = OVLocalizedString("Sort documents by");
    m_filterByTitle = OVLocalizedString("Filter documents by");
}

OVDocumentGridFilterViewController::~OVDocumentGridFilterViewController() = default;

void OVDocumentGridFilterViewController::viewDidLoad()
{
    // The order matters: layoutTableView and updateColorScheme use the control, so it is created
    // ahead of the base's loading, and selectInitialRows searches m_filterViewModes, so it comes
    // after.
    createViewModeSegmentedControl();
    OVSortModeFilterViewController::viewDidLoad();
    selectInitialRows();
    fillSections(m_sortByTitle, m_filterByTitle);
}

void OVDocumentGridFilterViewController::createViewModeSegmentedControl()
{
    // Segment 0 is the list and segment 1 the grid; viewModeChanged and the initial selection
    // below rely on these positions.
    m_segmentedControl = new OVSegmentedControl({OVLocalizedString("List"), OVLocalizedString("Symbol")});
    m_segmentedControl->setObjectName(QStringLiteral("viewModeSegmentedControl"));
    m_segmentedControl->setMinimumSize(200, 44);
    const QIcon list = OVKitIcons::iconImageWithName(QStringLiteral("list.bullet"));
    const QIcon gridSymbol = OVKitIcons::iconImageWithName(QStringLiteral("square.grid.2x2"));
    // Both symbols or neither, so that the two segments never mix an image with a bare text.
    if (!list.isNull() && !gridSymbol.isNull()) {
        m_segmentedControl->setImageForSegmentAtIndex(segmentImage(list, OVLocalizedString("List")), 0);
        m_segmentedControl->setImageForSegmentAtIndex(segmentImage(gridSymbol, OVLocalizedString("Symbol")), 1);
    }
    connect(m_segmentedControl, &OVSegmentedControl::valueChanged, this, &OVDocumentGridFilterViewController::viewModeChanged);
    // Any stored value other than "Grid", an empty one included, selects the list segment.
    const bool grid = OVPreferences::sharedInstance()->documentationViewColumn() == QStringLiteral("Grid");
    m_segmentedControl->setSelectedSegmentIndex(grid ? 1 : 0);
}

QImage OVDocumentGridFilterViewController::segmentImage(const QIcon &symbol, const QString &title)
{
    // The image is as wide as the symbol, the gap and the title together, and as high as the
    // taller of symbol and text. A title 30 wide in a font 20 high gives 54 x 20, with the symbol
    // at y = (20 - 18) / 2 = 1 and the text starting at x = 24.
    QFont font;
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const QSize titleSize(metrics.horizontalAdvance(title), metrics.height());
    const QSize symbolSize(18, 18);
    QImage image(titleSize.width() + symbolSize.width() + 6, qMax(titleSize.height(), symbolSize.height()),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, (image.height() - symbolSize.height()) / 2, symbol.pixmap(symbolSize));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(symbolSize.width() + 6, 0, titleSize.width(), image.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    // Ends painting before the image is handed out, so the caller gets one with no active painter
    // on it.
    painter.end();
    return image;
}

void OVDocumentGridFilterViewController::loadFilterViewModes()
{
    const bool confirmation = m_configurator && m_configurator->moduleKind() == OVDocumentModuleKind::confirmation;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Only the confirmation module has a filter list of its own here; memo and notices share the
    // documentation list, although their last mode is stored separately.
    const QVariantList modes = confirmation ? preferences->confirmationViewFilter() : preferences->documentationViewFilter();
    QStringList titles;
    m_filterViewModes.clear();
    for (const QVariant &value : modes) {
        bool ok = false;
        const qint64 mode = value.toLongLong(&ok);
        // A value that is no number or no known mode takes no row at all. With 6, "x", 5
        // configured and both numbers known, row 0 is mode 6 and row 1 is mode 5.
        if (!ok || !isKnownDocumentViewMode(mode))
            continue;
        titles << OVViewsMenuItem::titleForViewMode(quint64(mode));
        m_filterViewModes << quint64(mode);
    }
    setFilterViewModeArray(titles);
}

qint64 OVDocumentGridFilterViewController::storedLastViewMode() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The cases must match those in storeLastViewMode, otherwise a module would show a different
    // choice from the one it saved.
    switch (m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation) {
    case OVDocumentModuleKind::confirmation: return preferences->confirmationLastViewMode();
    case OVDocumentModuleKind::memo: return preferences->memoLastViewMode();
    case OVDocumentModuleKind::notices: return preferences->noticesLastViewMode();
    case OVDocumentModuleKind::documentation: break;
    }
    return preferences->documentationLastViewMode();
}

void OVDocumentGridFilterViewController::selectInitialRows()
{
    const QString column = OVPreferences::sharedInstance()->documentationSortColumn();
    // Without a stored sort column or a sort controller neither section gets an initial selection,
    // the filter section included.
    if (column.isEmpty() || !sortController())
        return;
    const int sortRow = int(qMax<qsizetype>(0, sortController()->sortColums().indexOf(column)));
    const qint64 mode = storedLastViewMode();
    // The first row stands in for a negative mode and for one no longer offered. With modes 6, 5,
    // 7 a stored 7 gives row 2, while a stored 9 is not found, gives -1 and is raised to 0. The
    // sort row is found in the same way.
    const int filterRow = mode < 0 ? 0 : int(qMax<qsizetype>(0, m_filterViewModes.indexOf(quint64(mode))));
    setSelection(sortRow, filterRow);
}

void OVDocumentGridFilterViewController::layoutTableView()
{
    QVBoxLayout *layout = addTableToBody();
    if (!layout)
        return;
    layout->addSpacing(4);
    auto *row = new QHBoxLayout;
    // Equal stretches on both sides keep the control centred at its own width.
    row->addStretch(1);
    row->addWidget(m_segmentedControl);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addSpacing(4);
}

void OVDocumentGridFilterViewController::updateColorScheme()
{
    OVSortModeFilterViewController::updateColorScheme();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSegmentedControl(m_segmentedControl);
}

void OVDocumentGridFilterViewController::chooseViewMode(int row)
{
    // A row outside the list falls back to all documents instead of reading past the end.
    storeLastViewMode(m_filterViewModes.value(row, DocumentViewModeAllDocuments));
}

quint64 OVDocumentGridFilterViewController::viewModeForTitle(const QString &title)
{
    // The order decides between modes with the same title: if 6 and 5 shared one, 6 would be
    // returned. Reordering the numbers can therefore change results.
    static const quint64 order[] = {6, 5, 7, 3, 9, 0, 8, 2, 10, 4, 11};
    for (quint64 mode : order) {
        if (OVViewsMenuItem::titleForViewMode(mode) == title)
            return mode;
    }
    return DocumentViewModeAllDocuments;
}

void OVDocumentGridFilterViewController::storeLastViewMode(quint64 mode)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Counterpart of storedLastViewMode. The preferences hold signed numbers, hence the casts.
    switch (m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation) {
    case OVDocumentModuleKind::confirmation: preferences->setConfirmationLastViewMode(qint64(mode)); return;
    case OVDocumentModuleKind::memo: preferences->setMemoLastViewMode(qint64(mode)); return;
    case OVDocumentModuleKind::notices: preferences->setNoticesLastViewMode(qint64(mode)); return;
    case OVDocumentModuleKind::documentation: break;
    }
    preferences->setDocumentationLastViewMode(qint64(mode));
}

void OVDocumentGridFilterViewController::viewModeChanged(int segment)
{
    // These are fixed stored values, not display texts: the second segment reads "Symbol" but is
    // saved as "Grid", which is what createViewModeSegmentedControl compares with. They must not
    // be localised.
    const QString value = segment == 0 ? QStringLiteral("List") : QStringLiteral("Grid");
    if (sortController())
        sortController()->sortState()->setViewColumn(value);
    // Written even when there is no sort controller, so the choice is kept in either case.
    OVPreferences::sharedInstance()->setDocumentationViewColumn(value);
}
