/*
 * Shows a themed bar above a list of briefings and keeps the list in step with the store. showFrom
 * calls viewDidLoad, which sets the title, builds the bar and fills the list; filling it creates
 * the fetched-results controller on first use. From then on each reported change rebuilds the
 * whole list through reloadData. Clicks are turned into a section and a row and passed to
 * didSelectRow, which subclasses override. The description, and whatever a subclass's predicate
 * reads, must be set before the first fetch.
 */
#include "transfer/devices/screens/OVSelectBriefingTableViewController.h"

#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVSortDescriptor.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Item data that holds the index into the fetched objects, or -1 for the summary line. It differs
// from the item's position in the widget, where the summary takes place 0.
constexpr int kSelectBriefingRowRole = Qt::UserRole + 1;
}

OVSelectBriefingTableViewController::OVSelectBriefingTableViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVSelectBriefingTableViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("barWidget"));
    m_bar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 4, 8, 4);
    m_titleLabel = new QLabel(m_bar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    m_titleLabel->setFont(font);
    layout->addWidget(m_bar);
    m_tableView = new QListWidget(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tableView, 1);
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = item->data(kSelectBriefingRowRole).toInt();
        // Translates the stored index into section and row: -1 becomes section 0, row 0, and 3
        // becomes section 1, row 3.
        didSelectRow(row < 0 ? 0 : 1, row < 0 ? 0 : row);
    });
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                [this](const OVNotification &) { customizeAppearance(); });
}

OVSelectBriefingTableViewController::~OVSelectBriefingTableViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // The controller is a member and outlives this body, so its delegate is cleared first and no
    // change can call back into a screen that is being destroyed.
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
}

OVPredicate OVSelectBriefingTableViewController::fetchedResultsPredicate() const
{
    BriefingDescription *description = briefingDescription();
    Briefing *current = description ? description->currentBriefing() : nullptr;
    return OVPredicate::andPredicate({OVPredicate::predicateWithFormat(QStringLiteral("ovID == %@"), {current ? current->ovID() : QString()}),
                                      OVPredicate::predicateWithFormat(QStringLiteral("mergedBriefing == nil"))});
}

QString OVSelectBriefingTableViewController::titleText() const
{
    return OVLocalizedString("Select briefing");
}

OVFetchedResultsController *OVSelectBriefingTableViewController::fetchedResultsController()
{
    // Created once, with the predicate as it is at the first call. Setting another description
    // afterwards changes the summary line at the next reload but not which briefings are fetched.
    if (!m_fetchedResultsController) {
        OVFetchRequest request(Briefing::entityName());
        request.setPredicate(fetchedResultsPredicate());
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("creationDate"), false)});
        m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(
            request, OVPersistency::sharedPersistency()->managedObjectContext());
        m_fetchedResultsController->performFetch();
        // Attached after the first fetch, so controllerDidChangeContent answers only to later
        // changes.
        m_fetchedResultsController->setDelegate(this);
    }
    return m_fetchedResultsController.get();
}

void OVSelectBriefingTableViewController::setupNavigationItems()
{
    setBarButtons({}, {});
}

void OVSelectBriefingTableViewController::setBarButtons(const QList<QToolButton *> &left, const QList<QToolButton *> &right)
{
    // The cast relies on the constructor having given the bar a QHBoxLayout.
    auto *bar = static_cast<QHBoxLayout *>(m_bar->layout());
    // Empties the bar but keeps the title label, which is put back between the two groups. The old
    // buttons are scheduled for deletion, so callers must pass newly made ones each time and not
    // reuse a button from an earlier call.
    while (QLayoutItem *item = bar->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != m_titleLabel)
            widget->deleteLater();
        // takeAt hands the layout item over to the caller. Deleting it does not delete the widget
        // it held.
        delete item;
    }
    for (QToolButton *button : left)
        bar->addWidget(button);
    bar->addWidget(m_titleLabel, 1);
    for (QToolButton *button : right)
        bar->addWidget(button);
    customizeAppearance();
}

// Calls virtual methods that would resolve to the base versions in the constructor, so it has to
// run once the object is complete. The bar is built before the list has rows, so selectedRow is -1
// when setupNavigationItems runs here.
void OVSelectBriefingTableViewController::viewDidLoad()
{
    setWindowTitle(titleText());
    m_titleLabel->setText(titleText());
    setupNavigationItems();
    reloadData();
}

Briefing *OVSelectBriefingTableViewController::briefingAtRow(int row)
{
    const QList<OVManagedObject *> objects = fetchedResultsController()->fetchedObjects();
    // A row outside the fetched objects, or an object that is not a Briefing, gives null, so
    // callers must check.
    return row >= 0 && row < objects.size() ? dynamic_cast<Briefing *>(objects.at(row)) : nullptr;
}

// Gives an index into the fetched objects, not the position in the widget; -1 means that nothing
// is selected.
int OVSelectBriefingTableViewController::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_tableView->selectedItems();
    if (selected.isEmpty())
        return -1;
    return selected.first()->data(kSelectBriefingRowRole).toInt();
}

void OVSelectBriefingTableViewController::configureUpdateCell(QListWidgetItem *cell, int row)
{
    Briefing *briefing = briefingAtRow(row);
    if (!briefing)
        return;
    // An invalid creation date leaves the cell with the name alone, without an empty second line.
    const QString date = briefing->creationDate().isValid() ? QLocale().toString(briefing->creationDate().toLocalTime(), QLocale::ShortFormat) : QString();
    cell->setText(date.isEmpty() ? briefing->displayName() : briefing->displayName() + QStringLiteral("\n") + date);
}

void OVSelectBriefingTableViewController::reloadData()
{
    // Read before clear(), which deletes the items and the selection with them.
    const int selected = selectedRow();
    m_tableView->clear();
    auto *summary = new QListWidgetItem(m_tableView);
    summary->setData(kSelectBriefingRowRole, -1);
    // Without ItemIsSelectable the summary can be clicked but never becomes the selected row.
    summary->setFlags(Qt::ItemIsEnabled);
    BriefingDescription *description = briefingDescription();
    summary->setText(description && description->currentBriefing()
                         ? description->currentBriefing()->displayName()
                         : QString());
    QFont font = summary->font();
    font.setBold(true);
    summary->setFont(font);
    const qsizetype count = fetchedResultsController()->fetchedObjects().size();
    for (int row = 0; row < count; ++row) {
        auto *cell = new QListWidgetItem(m_tableView);
        cell->setData(kSelectBriefingRowRole, row);
        cell->setSizeHint(QSize(0, 52));
        configureUpdateCell(cell, row);
        // With nothing selected before, selected is -1 and no row matches. Selecting in code does
        // not emit itemClicked, so didSelectRow is not run again by a reload.
        if (row == selected)
            cell->setSelected(true);
    }
    // The items are new and have no text colour of their own yet, so the theme is applied after
    // they have been added.
    customizeAppearance();
}

void OVSelectBriefingTableViewController::didSelectRow(int, int) {}

void OVSelectBriefingTableViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    reloadData();
}

QDialog *OVSelectBriefingTableViewController::showFrom(QWidget *presentingViewController)
{
    OV_ASSERT_MAIN_THREAD();
    viewDidLoad();
    m_navigationController = new OVNavigationController(this);
    // The screen brings its own bar, so the one of the navigation controller would be a second one
    // above it.
    m_navigationController->setNavigationBarHidden(true);
    m_sheet = OVUIUtilities::showNavigationControllerAsFormSheet(m_navigationController, presentingViewController);
    if (m_sheet) {
        m_sheet->resize(540, 620);
        // Follows the resize, because the centred position depends on the final size.
        OVUIUtilities::centreWindowOverParent(m_sheet, presentingViewController);
    }
    customizeAppearance();
    return m_sheet;
}

void OVSelectBriefingTableViewController::dismissAnimated()
{
    // The weak pointer is null before showFrom and after the dialog has been destroyed; the widget
    // then closes itself.
    if (m_sheet)
        m_sheet->close();
    else
        close();
}

void OVSelectBriefingTableViewController::customizeAppearance()
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = themes->currentTheme();
    // A missing theme counts as day, which gives black text.
    const bool day = !theme || theme == themes->dayTheme();
    const QColor ink = day ? QColor(Qt::black) : QColor(Qt::white);
    const QColor background = theme ? theme->colorForName(QStringLiteral("newsTickerBackgroundColor")) : QColor();
    if (theme) {
        theme->customizeView(this);
        theme->customizeNavigationBar(m_bar);
    }
    // The list paints its rows on the viewport, a widget with a palette of its own, so both get
    // the colours.
    for (QWidget *widget : {static_cast<QWidget *>(m_tableView), static_cast<QWidget *>(m_tableView->viewport())}) {
        QPalette palette = widget->palette();
        // Without a theme the colour is invalid and the existing background stays.
        if (background.isValid()) {
            palette.setColor(QPalette::Base, background);
            palette.setColor(QPalette::Window, background);
        }
        palette.setColor(QPalette::Text, ink);
        palette.setColor(QPalette::WindowText, ink);
        widget->setPalette(palette);
    }
    for (int i = 0; i < m_tableView->count(); ++i)
        m_tableView->item(i)->setForeground(ink);
    // The bar's buttons in the theme's ink, dimmed while disabled.
    for (QToolButton *button : m_bar->findChildren<QToolButton *>()) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Active, QPalette::ButtonText, ink);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, ink);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, day ? QColor(Qt::gray) : QColor(150, 150, 150));
        button->setPalette(palette);
    }
    QPalette labelPalette = m_titleLabel->palette();
    labelPalette.setColor(QPalette::WindowText, ink);
    m_titleLabel->setPalette(labelPalette);
}
