/*
 * Keeps a search history in the user defaults, shows it as a list and reports a clicked entry to
 * the delegate. m_recentSearches is the whole history and m_displayedRecentSearches the part that
 * the filter lets through; reloadData draws the second. setRecentSearchesKey comes first, because
 * it loads the history and names the place where later changes are written. Adding and deleting
 * both go through storeAndShow, which stores the new history and shows it whole, while filtering
 * changes only what is displayed.
 */
#include "documentation/screens/OVRecentSearchesController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVKitIcons.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Folds case and accents, as a comparison that ignores both reads a text.
QString ovRecentSearchesFolded(const QString &text)
{
    // Form D splits "É" into "E" and a combining accent; the loop drops the accent and the case
    // folding gives "e", so "Élan" and "elan" fold to the same text.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    return folded.toCaseFolded();
}

// A small clock drawn in the given colour, the mark of a history row.
QIcon ovRecentSearchesClockIcon(const QColor &color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5));
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    painter.drawLine(QPointF(16, 16), QPointF(16, 9));
    painter.drawLine(QPointF(16, 16), QPointF(21, 19));
    return QIcon(pixmap);
}
} // namespace

OVRecentSearchesController::OVRecentSearchesController(QWidget *parent)
    : QWidget(parent), m_tableView(new QListWidget(this)), m_cancelButton(new QToolButton(this)), m_titleLabel(new QLabel(this))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVRecentSearchesController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("recentSearchesNavigationBar"));
    bar->setAutoFillBackground(true);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 6, 6);
    m_titleLabel->setText(OVLocalizedString("Recent Searches"));
    m_titleLabel->setObjectName(QStringLiteral("recentSearchesTitle"));
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    barLayout->addWidget(m_titleLabel, 1);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setIcon(OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")));
    m_cancelButton->setAutoRaise(true);
    barLayout->addWidget(m_cancelButton);
    layout->addWidget(bar);
    m_tableView->setObjectName(QStringLiteral("recentSearchesTable"));
    // The filter sees the list's key presses before the list does, which lets eventFilter turn
    // Delete and Backspace into a deletion.
    m_tableView->installEventFilter(this);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tableView, 1);

    connect(m_cancelButton, &QToolButton::clicked, this, [this] { close(); });
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (m_delegate)
            m_delegate->recentSearchesController(this, item->text());
    });
    connect(m_tableView, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A click on the empty area below the entries has no item and gives row -1, so no menu
        // opens.
        const int row = m_tableView->row(m_tableView->itemAt(at));
        if (row < 0)
            return;
        QMenu menu(this);
        menu.addAction(OVLocalizedString("Delete"), this, [this, row] { deleteRow(row); });
        menu.exec(m_tableView->viewport()->mapToGlobal(at));
    });
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColorScheme(); });
    updateColorScheme();
}

OVRecentSearchesController::~OVRecentSearchesController() = default;

bool OVRecentSearchesController::isInPopoverPresentation() const
{
    // The parent's exact class name decides: without a parent, or under one of another class, the
    // view counts as a popover.
    return !parentWidget() || QString::fromLatin1(parentWidget()->metaObject()->className()) != QLatin1String("OVPDFSearchViewController");
}

void OVRecentSearchesController::showEvent(QShowEvent *event)
{
    // Checked at each show, since the parent may have changed since the last one. Inside the
    // search view the close button appears; a popover hides it and is held to a width of 320.
    const bool popover = isInPopoverPresentation();
    m_cancelButton->setVisible(!popover);
    if (popover)
        setMaximumWidth(320);
    updateColorScheme();
    QWidget::showEvent(event);
}

void OVRecentSearchesController::setRecentSearchesKey(const QString &key)
{
    // Setting the same key again does not read the store anew; configureRecentSearches does that.
    if (key == m_recentSearchesKey)
        return;
    m_recentSearchesKey = key;
    configureRecentSearches();
}

void OVRecentSearchesController::configureRecentSearches()
{
    // A key with nothing stored gives an invalid variant, which converts to an empty list.
    const QVariant stored = OVUserDefaults::standardUserDefaults()->objectForKey(m_recentSearchesKey);
    m_recentSearches = stored.toStringList();
    m_displayedRecentSearches = m_recentSearches;
    reloadData();
}

void OVRecentSearchesController::storeAndShow(const QStringList &history)
{
    OVUserDefaults::standardUserDefaults()->setObject(history, m_recentSearchesKey);
    m_recentSearches = history;
    // Showing the whole history ends any filter that was in force.
    m_displayedRecentSearches = history;
    reloadData();
}

void OVRecentSearchesController::addToRecentSearches(const QString &text)
{
    if (text.isEmpty())
        return;
    // Entries are kept in lower case, so a repeated search moves to the front instead of appearing
    // twice: adding "MEL" to "fuel", "mel" gives "mel", "fuel".
    const QString entry = text.toLower();
    QStringList history = m_recentSearches;
    history.removeAll(entry);
    history.prepend(entry);
    // An addition lengthens the list by one at most, so dropping the last entry, the oldest, is
    // enough to keep a list within its limit.
    if (history.size() > m_maxHistoryCount)
        history.removeLast();
    storeAndShow(history);
}

void OVRecentSearchesController::filterResultsUsingString(const QString &text)
{
    if (text.isEmpty()) {
        m_displayedRecentSearches = m_recentSearches;
    } else {
        // Both sides are folded and only the beginning counts: "fu" finds "fuel" but not "low
        // fuel".
        const QString prefix = ovRecentSearchesFolded(text);
        m_displayedRecentSearches.clear();
        for (const QString &entry : std::as_const(m_recentSearches))
            if (ovRecentSearchesFolded(entry).startsWith(prefix))
                m_displayedRecentSearches.append(entry);
    }
    reloadData();
}

void OVRecentSearchesController::deleteRow(int row)
{
    if (row < 0 || row >= m_displayedRecentSearches.size())
        return;
    // The row counts in the displayed list, so the entry is removed by its text. With the history
    // "mel", "fuel" and the filter "f", row 0 is "fuel", whereas index 0 of the history would be
    // "mel".
    QStringList history = m_recentSearches;
    history.removeAll(m_displayedRecentSearches.at(row));
    storeAndShow(history);
}

bool OVRecentSearchesController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_tableView->currentRow() >= 0) {
            deleteRow(m_tableView->currentRow());
            // Returning true consumes the key, so the list does not handle it as well. Without a
            // current row the key goes on to the list.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OVRecentSearchesController::reloadData()
{
    m_tableView->clear();
    // Without a current theme the widget's own palette supplies the text colour.
    const QColor text = OVThemeManager::sharedThemeManager()->currentTheme()
        ? OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("textColor"))
        : palette().color(QPalette::Text);
    const QIcon clock = ovRecentSearchesClockIcon(text);
    for (const QString &entry : std::as_const(m_displayedRecentSearches)) {
        // Passing the list to the constructor appends the item and makes the list its owner; clear
        // above deletes the earlier items.
        auto *item = new QListWidgetItem(clock, entry, m_tableView);
        item->setForeground(text);
    }
}

void OVRecentSearchesController::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeDocumentTableView(m_tableView);
        theme->customizeNavigationBar(m_titleLabel->parentWidget());
        theme->customizeLabel(m_titleLabel);
        // Comes after customizeLabel so that the bar's text colour has the last word on the title.
        QPalette bar = m_titleLabel->palette();
        bar.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("navigationBarTextColor")));
        m_titleLabel->setPalette(bar);
    }
    // The colours are fixed in each item and in the drawn clock, so a new theme reaches the rows
    // only when they are rebuilt.
    reloadData();
}
