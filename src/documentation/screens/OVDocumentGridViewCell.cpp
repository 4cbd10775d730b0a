/*
 * Draws one document tile of the grid and keeps its marks in step with the document and the
 * running download. Configuring a tile stores the document and leads into a refresh, which resets
 * the marks, sets them from the last version, applies the theme and then lays out the children by
 * hand. Progress comes from a synchronisation module shared by the tiles: a timer in the tile
 * moves the ring, and a finished item puts the tile in a common queue that one shared timer drains
 * in small passes. Pixmaps are cached in static tables, so tiles share what has been drawn.
 * Everything here belongs to the main thread.
 */
#include "documentation/screens/OVDocumentGridViewCell.h"

#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "documentation/screens/OVPriorityStripeView.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCircularProgressView.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

namespace {
// The tiles' info button icon: looked up once for every tile the grid makes.
const QIcon &gridCellInfoIcon()
{
    static const QIcon icon = OVUIUtilities::iconImageWithName(QStringLiteral("info.circle"));
    return icon;
}

// Empty until setProgressSource is called; a tile made while it is empty never connects to a
// module.
std::function<OVSynchronizeModule *()> &gridCellProgressSource()
{
    static std::function<OVSynchronizeModule *()> source;
    return source;
}
using GridCellRefreshObserver = std::function<void(int)>;
GridCellRefreshObserver &gridCellRefreshObserver()
{
    static GridCellRefreshObserver observer;
    return observer;
}
// Tiles waiting for a refresh after a download (by identity), and the timer that drains them.
QList<QPointer<OVDocumentGridViewCell>> &gridCellPendingRefreshes()
{
    // The entries are weak: a tile destroyed while it waits leaves a null entry, which the pass
    // skips.
    static QList<QPointer<OVDocumentGridViewCell>> pending;
    return pending;
}
// Not null means that passes are scheduled. It is a QPointer because the application object owns
// the timer and may delete it.
QPointer<QTimer> &gridCellRefreshTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

// The tiles' marks drawn once per theme colour and size: a grid scrolled through thousands of
// documents would otherwise render the same icons for every tile it shows.
QPixmap gridCellMarkPixmap(const QString &name, const QColor &tint, int side, bool kitIcon)
{
    static QHash<QString, QPixmap> cache;
    // The amber star gives "favoritesSmallIcon|#ffffb800|32", the untinted badge "NewGreen20||20".
    // The icon source is not part of the key, so a name has to be asked for with the same kitIcon
    // value every time.
    const QString key = QStringLiteral("%1|%2|%3").arg(name, tint.isValid() ? tint.name(QColor::HexArgb) : QString()).arg(side);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QIcon icon = kitIcon ? OVKitIcons::iconImageWithName(name) : OVUIUtilities::iconImageWithName(name);
    const QPixmap pixmap = (tint.isValid() ? OVTemplateImage::tinted(icon, tint) : icon).pixmap(QSize(side, side));
    cache.insert(key, pixmap);
    return pixmap;
}

// A pixmap at half opacity, made once per pixmap: a tile not on the device draws its icon and
// badge faded without an opacity effect, which would render each of them off screen at every
// paint.
QPixmap gridCellFaded(const QPixmap &pixmap)
{
    // Keyed by the pixmap's cache key, which copies of a pixmap share. This pays off only for
    // pixmaps that are themselves cached; one rendered anew for each call would add an entry each
    // time.
    static QHash<qint64, QPixmap> faded;
    if (pixmap.isNull())
        return pixmap;
    auto found = faded.find(pixmap.cacheKey());
    if (found == faded.end()) {
        QPixmap out(pixmap.size());
        // The size above is in device pixels. With the same ratio on both pixmaps, drawing at 0,0
        // fills the copy exactly on high-density screens too.
        out.setDevicePixelRatio(pixmap.devicePixelRatio());
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.setOpacity(0.5);
        painter.drawPixmap(0, 0, pixmap);
        painter.end();
        found = faded.insert(pixmap.cacheKey(), out);
    }
    return *found;
}

// The fallback serves both when there is no current theme and when the theme has no valid colour
// of that name.
QColor gridCellThemeColor(const char *name, const QColor &fallback)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor color = theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
    return color.isValid() ? color : fallback;
}
} // namespace

// Has to be set before the tiles are made, because a tile connects to the module only in its
// constructor. The ring's timer, by contrast, asks the source again at every tick.
void OVDocumentGridViewCell::setProgressSource(std::function<OVSynchronizeModule *()> source)
{
    gridCellProgressSource() = std::move(source);
}

OV_SEAM(OVDocumentGridViewCell::setProgressSource, gridCellProgressSource(), OVDocumentGridViewCell::setProgressSource({}));

void OVDocumentGridViewCell::setRefreshPassObserver(std::function<void(int)> observer)
{
    gridCellRefreshObserver() = std::move(observer);
}

OVDocumentGridViewCell::OVDocumentGridViewCell(QWidget *parent) : OVCollectionViewCell(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("documentGridCell"));
    setAttribute(Qt::WA_StyledBackground, false);
    m_iconImageView = new QLabel(this);
    m_iconImageView->setObjectName(QStringLiteral("iconImageView"));
    m_iconImageView->setAlignment(Qt::AlignCenter);
    m_iconBadgeImageView = new QLabel(this);
    m_iconBadgeImageView->setObjectName(QStringLiteral("iconBadgeImageView"));
    m_favoriteImageView = new QLabel(this);
    m_favoriteImageView->setObjectName(QStringLiteral("favoriteImageView"));
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_titleLabel->setWordWrap(true);
    QFont font = m_titleLabel->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(font);
    m_confirmButton = new QPushButton(this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setText(confirmButtonTitle());
    connect(m_confirmButton, &QPushButton::clicked, this, [this] {
        // The document is looked up at the click and not captured, so a tile that has none, or
        // that was never given a valid index, ignores the click.
        if (Document *document = m_document.live(); m_delegate && document && m_index >= 0)
            m_delegate->confirmDocument(document, m_index);
    });
    m_infoButton = new QToolButton(this);
    m_infoButton->setObjectName(QStringLiteral("infoButton"));
    m_infoButton->setIcon(gridCellInfoIcon());
    m_infoButton->setAutoRaise(true);
    connect(m_infoButton, &QToolButton::clicked, this, [this] {
        if (Document *document = m_document.live(); m_delegate && document && m_index >= 0)
            m_delegate->showDetail(document);
    });
    m_downloadProgressView = new OVCircularProgressView(this);
    m_downloadProgressView->setObjectName(QStringLiteral("downloadProgressView"));
    auto *stripe = new OVPriorityStripeView(this);
    stripe->setCornerRadius(4);
    // refreshContent casts this member back to OVPriorityStripeView to set its colour, so no other
    // kind of widget may be stored here.
    m_borderView = stripe;
    m_borderView->setObjectName(QStringLiteral("borderView"));
    // The stripe lies over the tile's left edge; clicks on it pass through to the tile.
    m_borderView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_displayLink = new QTimer(this);
    // About 60 ticks a second. The timer is not started here but in itemProgressDidChange, once
    // there is progress to follow.
    m_displayLink->setInterval(16);
    connect(m_displayLink, &QTimer::timeout, this, [this] { updateProgressBar(); });
    if (const auto source = gridCellProgressSource()) {
        if (OVSynchronizeModule *module = source()) {
            // Announced on the thread that set the progress; queued to this tile's (main) thread.
            connect(module, &OVSynchronizeModule::itemProgressChanged, this,
                    [this](double progress) { itemProgressDidChange(progress); }, Qt::QueuedConnection);
        }
    }
    // Child widgets would otherwise appear with their parent, so a tile not yet configured would
    // show an empty ring and a confirm button.
    resetMarks();
}

OVDocumentGridViewCell::~OVDocumentGridViewCell() = default;

// The fields are set before the refresh because it reads them. A null document is allowed and
// leaves a tile with its icon, an empty title and no marks.
void OVDocumentGridViewCell::configure(Document *document, int index, const QIcon &icon)
{
    m_document = OVListedDocument(document);
    m_index = index;
    m_icon = icon;
    m_titleLabel->setText(document ? document->displayName() : QString());
    m_titleLabel->setToolTip(m_titleLabel->text());
    refreshContent();
}

void OVDocumentGridViewCell::resetMarks()
{
    m_downloadProgressView->hide();
    m_downloadProgressView->setProgress(0);
    m_iconBadgeImageView->hide();
    m_favoriteImageView->hide();
    m_confirmButton->hide();
    m_confirmButton->setEnabled(false);
    m_borderView->hide();
    // Setting an invalid variant removes the dynamic property, so a tile without a stripe has no
    // priority to read.
    m_borderView->setProperty("ovPriority", QVariant());
    m_contentOpacity = 1.0;
}

// The order matters: the theme styles the confirm button only if it is shown, and the layout gives
// the title more room if it is not, so the marks have to be settled before both.
void OVDocumentGridViewCell::refreshContent()
{
    // A tile shown before for another document keeps none of its marks.
    resetMarks();
    Document *document = m_document.live();
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    if (version) {
        const bool downloaded = version->isDownloaded().toInt() == 1;
        // A version already on the device hides the ring even if the document is still flagged as
        // downloading.
        m_downloadProgressView->setVisible(document->isDownloading().toInt() == 1 && !downloaded);
        m_contentOpacity = downloaded ? 1.0 : 0.5;
        const QPixmap badge = gridCellMarkPixmap(QStringLiteral("NewGreen20"), QColor(), 20, false);
        m_iconBadgeImageView->setPixmap(downloaded ? badge : gridCellFaded(badge));
        // A confirmation module that is there but switched off takes no confirmations.
        const auto lookUp = OVAppCoreServices::current().moduleByName;
        OVModule *confirmation = lookUp ? lookUp(QStringLiteral("moduleConfirmation")) : nullptr;
        m_confirmButton->setVisible(document->needsToBeConfirmed().toInt() == 1 && (!confirmation || confirmation->isEnabled()));
        // Until the version is downloaded the button can be seen but not pressed, so a document
        // cannot be confirmed from the tile before it is there.
        m_confirmButton->setEnabled(downloaded);
        m_iconBadgeImageView->setVisible(document->isNew());
        const QColor starColor = gridCellThemeColor("cellFavoriteIconColor", QColor(255, 184, 0));
        m_favoriteImageView->setPixmap(gridCellMarkPixmap(QStringLiteral("favoritesSmallIcon"), starColor, 32, true));
        Favorite *favorite = document->favorite();
        m_favoriteImageView->setVisible(favorite && favorite->isFavorite().toInt() == 1);
        const QVariant priority = document->priority();
        // Levels 1, 2 and 3 get a stripe in green, orange or red unless the theme names other
        // colours. Any other value, such as 0 or 4, leaves the stripe hidden.
        if (priority.isValid() && !priority.isNull()) {
            const int level = priority.toInt();
            const char *name = level == 1 ? "libraryLowPriorityColor" : level == 2 ? "libraryMediumPriorityColor"
                                                                    : level == 3 ? "libraryHighPriorityColor" : nullptr;
            if (name) {
                const QColor fallback = level == 1 ? QColor(52, 199, 89) : level == 2 ? QColor(255, 149, 0) : QColor(255, 59, 48);
                static_cast<OVPriorityStripeView *>(m_borderView)->setColor(gridCellThemeColor(name, fallback));
                m_borderView->setProperty("ovPriority", level);
                m_borderView->show();
            }
        }
        // Comes after the ring's visibility was set above, since it does nothing for a hidden
        // ring.
        configureProgressBar();
    }
    // Runs before the fade, which starts from the colour it finds in the title's palette.
    applyTheme();
    // The title fades with the icon and the badge: its colour half way to the card's.
    if (m_contentOpacity < 1.0) {
        QPalette title = m_titleLabel->palette();
        const QColor text = title.color(QPalette::WindowText);
        const QColor card = gridCellThemeColor("tableDocumentBackgroundColor", Qt::white);
        const qreal o = m_contentOpacity;
        // A straight mix of the two colours: black text on a white card at opacity 0.5 gives 0.5
        // in each channel, a middle grey.
        const QColor faded = QColor::fromRgbF(text.redF() * o + card.redF() * (1 - o), text.greenF() * o + card.greenF() * (1 - o),
                                              text.blueF() * o + card.blueF() * (1 - o));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            title.setColor(role, faded);
        m_titleLabel->setPalette(title);
    }
    layoutViews();
    update();
}

bool OVDocumentGridViewCell::isConfirmationOverdue() const
{
    Document *document = m_document.live();
    if (!document)
        return false;
    const QDateTime deadline = document->confirmBy();
    // A document without a deadline has an invalid date and is never overdue.
    return deadline.isValid() && OVClock::now() > deadline;
}

void OVDocumentGridViewCell::configureProgressBar()
{
    Document *document = m_document.live();
    // isHidden looks only at the ring's own hide state. isVisible would also be false while the
    // grid itself is not on screen yet, and the ring would then miss its starting value.
    if (!document || m_downloadProgressView->isHidden())
        return;
    const double size = document->fileSize().toDouble();
    const double loaded = document->downloadedBytes_().toDouble();
    // With 250 of 1000 bytes loaded the ring stands at 0.25. An unknown size reads as 0 and gives
    // an empty ring instead of a division by zero.
    m_downloadProgressView->setProgress(size > 0 ? loaded / size : 0);
}

// With the ring at 0.3, a step to 0.45 changes nothing and a step to 0.55 starts the timer. The
// document is not looked at, so every connected tile reacts to the module's progress, whichever
// document it shows.
void OVDocumentGridViewCell::itemProgressDidChange(double progress)
{
    OV_ASSERT_MAIN_THREAD();
    // The ring is not redrawn for every step: it starts following once the progress is a fifth
    // ahead of it, and then follows at the display's pace until the item is done.
    if (progress > 0 && progress >= m_downloadProgressView->progress() + 0.2) {
        if (!m_displayLink->isActive())
            m_displayLink->start();
        if (progress >= 1.0)
            enqueueRefreshAfterDownload();
        return;
    }
    // Too small a lead to start the timer, but the end still counts: with the ring at 0.9, a
    // progress of 1.0 lands here and must queue the refresh. Only a progress of exactly 0 goes on
    // to empty the ring.
    if (progress != 0) {
        if (progress >= 1.0)
            enqueueRefreshAfterDownload();
        return;
    }
    m_downloadProgressView->setProgress(0);
}

bool OVDocumentGridViewCell::isFollowingProgress() const { return m_displayLink->isActive(); }

void OVDocumentGridViewCell::updateProgressBar()
{
    const auto source = gridCellProgressSource();
    OVSynchronizeModule *module = source ? source() : nullptr;
    // Reads the module's present value and not the one last announced, so the ring catches up even
    // if announcements were skipped. Without a module it shows 0.
    const double progress = module ? module->itemProgress() : 0;
    m_downloadProgressView->setProgress(progress);
    if (progress >= 1.0)
        m_displayLink->stop();
}

// One finished item can bring many tiles here at once, so the work is queued and not done on the
// spot. A tile already waiting is not added twice, as one refresh shows the latest state anyway.
void OVDocumentGridViewCell::enqueueRefreshAfterDownload()
{
    OV_ASSERT_MAIN_THREAD();
    auto &pending = gridCellPendingRefreshes();
    for (const QPointer<OVDocumentGridViewCell> &cell : std::as_const(pending))
        if (cell == this)
            return;
    pending.append(this);
    if (!gridCellRefreshTimer()) {
        // Owned by the application and not by this tile, because it also serves the other waiting
        // tiles and must go on if this one is destroyed.
        auto *timer = new QTimer(qApp);
        timer->setInterval(refreshIntervalMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] { processPendingRefreshes(); });
        gridCellRefreshTimer() = timer;
        timer->start();
    }
}

int OVDocumentGridViewCell::pendingRefreshCount()
{
    int count = 0;
    for (const QPointer<OVDocumentGridViewCell> &cell : std::as_const(gridCellPendingRefreshes()))
        count += cell ? 1 : 0;
    return count;
}

// Handles at most maxRefreshesPerPass tiles and leaves the rest to the next tick. If the limit
// were 4, ten waiting tiles would take passes of 4, 4 and 2. Entries of destroyed tiles are
// dropped without counting towards the limit.
void OVDocumentGridViewCell::processPendingRefreshes()
{
    auto &pending = gridCellPendingRefreshes();
    int refreshed = 0;
    while (!pending.isEmpty() && refreshed < maxRefreshesPerPass) {
        // Taken off the list before the refresh, so a tile queued again while it refreshes gets a
        // new entry and is not mistaken for one still waiting.
        const QPointer<OVDocumentGridViewCell> cell = pending.takeFirst();
        if (!cell)
            continue;
        cell->refreshContent();
        ++refreshed;
    }
    if (const auto &observer = gridCellRefreshObserver(); observer && refreshed > 0)
        observer(refreshed);
    if (pending.isEmpty() && gridCellRefreshTimer()) {
        // This code runs inside the timer's own timeout, so the timer may only be deleted later.
        // The pointer is cleared at once, so that the next tile to queue up makes a new timer and
        // does not rely on the dying one.
        gridCellRefreshTimer()->deleteLater();
        gridCellRefreshTimer() = nullptr;
    }
}

void OVDocumentGridViewCell::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeLabel(m_titleLabel);
    // Styled again only when it shows and the theme, the warning or the enabled state changed.
    const bool overdue = isConfirmationOverdue();
    // Both states packed into one number: 3 is overdue and enabled, 2 overdue but disabled, 1
    // enabled only, 0 neither. A deadline that passes while the tile exists therefore changes the
    // number and brings the new style at the next refresh.
    const int flags = (overdue ? 2 : 0) + (m_confirmButton->isEnabled() ? 1 : 0);
    if (!m_confirmButton->isHidden() && (theme != m_confirmStyleTheme || flags != m_confirmStyleFlags)) {
        theme->customizeConfirmButton(m_confirmButton, overdue);
        m_confirmStyleTheme = theme;
        m_confirmStyleFlags = flags;
    }
    m_downloadProgressView->setProgressColor(gridCellThemeColor("textColor", QColor(0, 122, 255)));
    const QPixmap info = gridCellMarkPixmap(QStringLiteral("info.circle"), gridCellThemeColor("textColor", Qt::black), 22, false);
    // The cached pixmap keeps its key as long as name, colour and size stay the same, so the
    // button gets a new icon only when the colour changes. A property not yet set reads as 0.
    if (m_infoButton->property("ovInfoKey").toLongLong() != info.cacheKey()) {
        m_infoButton->setIcon(QIcon(info));
        m_infoButton->setProperty("ovInfoKey", info.cacheKey());
    }
}

// On a tile of 180 by 210 the icon is 60 by 70 at (60, 36). The title starts at 108 and is 94 high
// without the confirm button, or 48 high with it, ending just above the button's top at 158.
void OVDocumentGridViewCell::layoutViews()
{
    const int w = width();
    const int h = height();
    const int iconW = std::max(24, w / 3);
    const int iconH = std::max(24, h / 3);
    const QRect icon(w / 2 - iconW / 2, h / 2 - 34 - iconH / 2, iconW, iconH);
    m_iconImageView->setGeometry(icon);
    // The kind's icon, drawn once per kind and size.
    const QString iconKey = QStringLiteral("%1|%2x%3|%4").arg(m_icon.cacheKey()).arg(iconW).arg(iconH).arg(m_contentOpacity);
    if (m_iconImageView->property("ovIconKey").toString() != iconKey) {
        static QHash<QString, QPixmap> drawn;
        auto found = drawn.find(iconKey);
        if (found == drawn.end())
            found = drawn.insert(iconKey, m_icon.pixmap(QSize(iconW, iconH)));
        m_iconImageView->setPixmap(m_contentOpacity < 1.0 ? gridCellFaded(*found) : *found);
        m_iconImageView->setProperty("ovIconKey", iconKey);
    }
    // QRect's right and bottom name the last pixel inside, so 19 back from them puts the 20 pixel
    // badge flush in the icon's lower right corner.
    m_iconBadgeImageView->setGeometry(icon.right() - 19, icon.bottom() - 19, 20, 20);
    // The title stops above the confirm button, so the two never overlap.
    const int confirmTop = h - 8 - 44;
    const int titleBottom = m_confirmButton->isHidden() ? h - 8 : confirmTop - 2;
    // On a very low tile the space can come out negative; the title then gets height 0.
    m_titleLabel->setGeometry(w / 2 - std::min(150, w - 8) / 2, icon.bottom() + 3, std::min(150, w - 8), std::max(0, titleBottom - icon.bottom() - 3));
    // At least 44 points high, so the button is easy to hit in turbulence.
    m_confirmButton->setGeometry(25, h - 8 - 44, std::max(0, w - 50), 44);
    m_infoButton->setGeometry(w - 8 - 44, 8, 44, 44);
    m_downloadProgressView->setGeometry(w / 2 - 15, 8, 30, 30);
    // The star hangs over the icon's left edge with 12 of its 32 pixels inside and is centred on
    // the icon's height.
    m_favoriteImageView->setGeometry(icon.left() + 12 - 32, icon.center().y() - 16, 32, 32);
    m_borderView->setGeometry(0, 0, 8, h);
}

void OVDocumentGridViewCell::resizeEvent(QResizeEvent *event)
{
    OVCollectionViewCell::resizeEvent(event);
    // No Qt layout manages the children, so without this call they would keep the places of the
    // old size.
    layoutViews();
}

void OVDocumentGridViewCell::paintEvent(QPaintEvent *)
{
    // The card: rounded, on the theme's document background, with a faint shadow line. Stroking
    // an antialiased outline is the costliest part of a tile's paint, and every tile of a grid
    // has the same size and colours: the card is drawn once per size and colours and blitted.
    const QColor fill = gridCellThemeColor("tableDocumentBackgroundColor", Qt::white);
    QColor shadow = gridCellThemeColor("textColor", Qt::black);
    shadow.setAlphaF(0.2);
    // Part of the key because the card is drawn in device pixels: a window moved to a screen of
    // another density needs its own card.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("%1x%2@%3|%4|%5").arg(width()).arg(height()).arg(ratio).arg(fill.rgba()).arg(shadow.rgba());
    static QHash<QString, QPixmap> cards;
    auto card = cards.find(key);
    if (card == cards.end()) {
        // Resizing makes a new key for each size passed through, so the table is emptied once it
        // holds more than 16 cards. This has to come before the insert below, whose iterator is
        // used for painting.
        if (cards.size() > 16)
            cards.clear();
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // Drawn one pixel in from the edge, so the antialiased outline is not cut off by the
        // pixmap's border.
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        painter.fillPath(outline, fill);
        painter.setPen(QPen(shadow, 1));
        painter.drawPath(outline);
        painter.end();
        card = cards.insert(key, pixmap);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, *card);
}


QString OVDocumentGridViewCell::confirmButtonTitle()
{
    // A missing entry, or one of blanks only, falls back to "Confirm". The text found is itself
    // the key for the translation, and upper case comes last so that it applies to the translated
    // words.
    QString text = OVPreferences::sharedInstance()->confirmationTextDictionary().value(QStringLiteral("confirmButtonTitle")).toString();
    if (text.trimmed().isEmpty())
        text = QStringLiteral("Confirm");
    return OVLocalizedString(text).toUpper();
}
