/*
 * Draws one row of a document list: icon with badge, name, version text, timestamps, revision,
 * download bar, confirm button and a priority stripe. applyConfiguration hands the row a document,
 * and refreshContent then reads the document's current state and sets the labels and marks from
 * it, ending in applyRowTheme for colours and stripe. The row returns to refreshContent when its
 * document is removed from the store or when a download finishes; a theme change only reapplies
 * colours and rebuilds the timestamps. Finished downloads go through a queue shared by the rows,
 * which refreshes them in small batches on a timer. All of this state is unguarded and belongs to
 * the GUI thread.
 */
#include "documentation/screens/list/OVDocumentContentListView.h"

#include "core/OVAppCoreServices.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "documentation/screens/OVDocumentGridViewCell.h"
#include "documentation/screens/OVPriorityStripeView.h"
#include "documentation/screens/list/OVDocumentViewListCellDelegate.h"
#include "documentation/screens/list/OVDocumentListProgressView.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int cListRowIconSize = 40;
constexpr int cListRowStripeWidth = 8;
// Upper bound for the rows in the throttle's refreshing list; processPendingRefreshes fills only
// the places left under it.
constexpr int cListRowMaxScheduledRefreshes = 10;

// The rows waiting for a refresh after a finished download, and those whose refresh is
// scheduled; shared by every list row.
struct ListRowRefreshThrottle
{
    // QPointers, because a row may be destroyed while it waits: its entry then turns null and is
    // purged before the lists are counted or used.
    QList<QPointer<OVDocumentContentListView>> pending;
    QList<QPointer<OVDocumentContentListView>> refreshing;
    // Set exactly while the queue has a running timer; enqueueRefreshAfterDownload takes a
    // non-null value to mean that a tick will come.
    QPointer<QTimer> timer;
};

ListRowRefreshThrottle &listRowThrottle()
{
    static ListRowRefreshThrottle throttle;
    return throttle;
}

// Prefers the kit's icon and falls back to the application's own; the result can still be null
// when neither has the name.
QIcon listRowIcon(const QString &name)
{
    const QIcon kit = OVKitIcons::iconImageWithName(name);
    return kit.isNull() ? OVUIUtilities::iconImageWithName(name) : kit;
}

// A row's label drawn at an opacity of its own: its painter starts with the opacity, times that
// of the dimmed labels it sits in (the "new" badge sits in the icon). Drawing with the painter
// costs nothing more than drawing opaque; a graphics effect per label would draw each one
// offscreen first, on every paint of every row.
class ListRowDimmableLabel : public QLabel
{
public:
    using QLabel::QLabel;

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        if (qFuzzyCompare(opacity, m_opacity))
            return;
        m_opacity = opacity;
        update();
        // A nested label multiplies this opacity into its own when it paints, so it has to be
        // drawn again although its own value is unchanged.
        for (QWidget *child : findChildren<QWidget *>())
            child->update();
    }

protected:
    void initPainter(QPainter *painter) const override
    {
        // The base class prepares the painter first, then the opacity is put on top. The product
        // runs over the ancestors that are dimmable labels: a badge at 0.5 inside an icon at 0.5
        // is drawn at 0.25.
        QLabel::initPainter(painter);
        qreal opacity = m_opacity;
        for (const QWidget *view = parentWidget(); view; view = view->parentWidget()) {
            if (const auto *label = dynamic_cast<const ListRowDimmableLabel *>(view))
                opacity *= label->m_opacity;
        }
        if (opacity < 1.0)
            painter->setOpacity(opacity);
    }

private:
    qreal m_opacity = 1.0;
};

// Dims a row's label, or a row's item of labels (a timestamp: its icon and its text).
void setListRowAlpha(QWidget *view, qreal alpha)
{
    if (!view)
        return;
    // Kept on the widget itself so that alphaOf can read it back, also for a plain container that
    // has no opacity of its own.
    view->setProperty("ovAlpha", alpha);
    if (auto *label = dynamic_cast<ListRowDimmableLabel *>(view)) {
        label->setOpacity(alpha);
        return;
    }
    // Direct children only: a label nested in another label already takes its parent's opacity
    // while painting.
    for (ListRowDimmableLabel *label : view->findChildren<ListRowDimmableLabel *>(QString(), Qt::FindDirectChildrenOnly))
        label->setOpacity(alpha);
}

// Gives an empty text for an invalid date; callers test for that to choose a substitute word or to
// leave the item out.
QString listRowUtcDateText(const QDateTime &date)
{
    return date.isValid() ? OVDateFormatter::utcDateFormatter().format(date) : QString();
}

QPixmap makeNewBadgePixmap()
{
    // Uses the shipped image when there is one, else draws a dot. The circle is inset by one pixel
    // in the 14 pixel square so that its white outline is not cut off at the edge.
    const QIcon shipped = OVUIUtilities::iconImageWithName(QStringLiteral("NewGreen20"));
    if (!shipped.isNull())
        return shipped.pixmap(14, 14);
    QPixmap dot(14, 14);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2E, 0xA0, 0x43));
    painter.setPen(Qt::white);
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    return dot;
}

// The badge is the same for every row: drawn once.
const QPixmap &newBadgePixmap()
{
    static const QPixmap badge = makeNewBadgePixmap();
    return badge;
}

// A row's small icon, tinted when a colour is given: drawn once per icon and colour for every
// row (a scrolled list configures a row for each document that comes into view).
QPixmap listRowSmallPixmap(const QString &name, const QColor &tint)
{
    // Entries are never dropped; their number is bounded by the icon names, tints and pixel ratios
    // in use. The ratio is part of the key so that a pixmap drawn for one screen scale is not
    // reused at another: an untinted star at ratio 2 has the key "favoritesSmallIcon||2".
    static QHash<QString, QPixmap> drawn;
    const QString key = name + QLatin1Char('|') + (tint.isValid() ? QString::number(tint.rgba(), 16) : QString())
        + QLatin1Char('|') + QString::number(qGuiApp->devicePixelRatio());
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    const QIcon icon = listRowIcon(name);
    const QPixmap pixmap = tint.isValid() ? OVTemplateImage::tinted(icon, tint).pixmap(14, 14) : icon.pixmap(14, 14);
    drawn.insert(key, pixmap);
    return pixmap;
}

} // namespace

// The layout has to be built before applyConfiguration and applyTheme, since both write to its
// labels without checking them. The stripe is a child of the row outside any layout, so
// applyRowTheme and resizeEvent place it by hand.
OVDocumentContentListView::OVDocumentContentListView(const OVDocumentListConfiguration &configuration, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OVDocumentContentListView"));
    loadContentFromLayout();
    m_borderLayer = new OVPriorityStripeView(this);
    m_borderLayer->setObjectName(QStringLiteral("borderLayer"));
    m_borderLayer->setGeometry(0, 0, 0, 0);
    // Timestamps are rebuilt as well as recoloured, because their tint is fixed in their icon and
    // palette when they are made.
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
        applyTheme();
        rebuildTimestampItems();
    });
    // May be null; the row then gets no progress signals and currentItemProgress returns 0.
    m_documentsModule = documentsModule();
    if (m_documentsModule) {
        // Announced on the thread that set it; the row's context moves it to the main thread.
        connect(m_documentsModule.data(), &OVSynchronizeModule::itemProgressChanged, this, [this] { itemProgressDidChange(); });
    }
    // Shown as soon as the row is built.
    applyConfiguration(configuration);
    applyTheme();
}

OVDocumentContentListView::~OVDocumentContentListView()
{
    // The observer's callback holds a bare pointer to this row, so it must be unregistered before
    // the row goes away.
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

// Returns null when no lookup function is installed, or when it finds no module; callers have to
// check.
OVSynchronizeModule *OVDocumentContentListView::documentsModule() const
{
    const auto &lookUp = OVAppCoreServices::current().moduleByName;
    OVModule *module = lookUp ? lookUp(QStringLiteral("moduleDocumentation")) : nullptr;
    return module ? module->synchronizeModule() : nullptr;
}

// Builds the widgets once; later calls only change their contents and visibility. From left to
// right the row holds the icon, the text column, the revision tag and number, the progress bar and
// the confirm button. The text column has the only stretch factor, so it takes the spare width.
void OVDocumentContentListView::loadContentFromLayout()
{
    m_containerView = new QWidget(this);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_containerView);
    m_backgroundView = new QWidget(m_containerView);
    m_backgroundView->setObjectName(QStringLiteral("backgroundView"));

    auto *row = new QHBoxLayout(m_containerView);
    // The left margin is 8 + 8 = 16 pixels: the stripe's width plus a gap, so the stripe never
    // covers the icon.
    row->setContentsMargins(cListRowStripeWidth + 8, 8, 12, 8);
    row->setSpacing(12);

    m_iconImageView = new ListRowDimmableLabel(m_containerView);
    m_iconImageView->setObjectName(QStringLiteral("iconImageView"));
    m_iconImageView->setFixedSize(cListRowIconSize, cListRowIconSize);
    m_iconImageView->setScaledContents(true);
    // A child of the icon label, not of the layout: it sits in the icon's top right corner, at x =
    // 40 - 14 = 26, and is dimmed along with the icon.
    m_iconBadgeImageView = new ListRowDimmableLabel(m_iconImageView);
    m_iconBadgeImageView->setObjectName(QStringLiteral("iconBadgeImageView"));
    m_iconBadgeImageView->setGeometry(cListRowIconSize - 14, 0, 14, 14);
    m_iconBadgeImageView->hide();
    row->addWidget(m_iconImageView, 0, Qt::AlignVCenter);

    m_mainStackView = new QWidget(m_containerView);
    m_mainStackView->setObjectName(QStringLiteral("mainStackView"));
    auto *main = new QVBoxLayout(m_mainStackView);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_displayNameLabel = new ListRowDimmableLabel(m_mainStackView);
    m_displayNameLabel->setObjectName(QStringLiteral("displayNameLabel"));
    QFont nameFont = m_displayNameLabel->font();
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    m_displayNameLabel->setFont(nameFont);
    m_favoriteImageView = new ListRowDimmableLabel(m_mainStackView);
    m_favoriteImageView->setObjectName(QStringLiteral("favoriteImageView"));
    m_favoriteImageView->setFixedSize(14, 14);
    m_favoriteImageView->hide();
    nameRow->addWidget(m_displayNameLabel);
    nameRow->addWidget(m_favoriteImageView);
    nameRow->addStretch(1);
    main->addLayout(nameRow);
    m_lastVersionInfoTextLabel = new ListRowDimmableLabel(m_mainStackView);
    m_lastVersionInfoTextLabel->setObjectName(QStringLiteral("lastVersionInfoTextLabel"));
    main->addWidget(m_lastVersionInfoTextLabel);
    m_metaStackView = new QWidget(m_mainStackView);
    m_metaStackView->setObjectName(QStringLiteral("metaStackView"));
    m_metaLayout = new QHBoxLayout(m_metaStackView);
    m_metaLayout->setContentsMargins(0, 0, 0, 0);
    m_metaLayout->setSpacing(12);
    m_metaLayout->addStretch(1);
    main->addWidget(m_metaStackView);
    row->addWidget(m_mainStackView, 1);

    // A plain label, unlike its neighbours: the revision tag keeps full opacity when the row is
    // dimmed.
    m_revisionTagImageView = new QLabel(m_containerView);
    m_revisionTagImageView->setObjectName(QStringLiteral("revisionTagImageView"));
    m_revisionTagImageView->setFixedSize(14, 14);
    m_revisionLabel = new ListRowDimmableLabel(m_containerView);
    m_revisionLabel->setObjectName(QStringLiteral("revisionLabel"));
    row->addWidget(m_revisionTagImageView, 0, Qt::AlignVCenter);
    row->addWidget(m_revisionLabel, 0, Qt::AlignVCenter);

    m_downloadProgressView = new OVDocumentListProgressView(m_containerView);
    m_downloadProgressView->hide();
    row->addWidget(m_downloadProgressView, 0, Qt::AlignVCenter);

    m_confirmButton = new QPushButton(m_containerView);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setMinimumSize(88, 44);
    m_confirmButton->hide();
    connect(m_confirmButton, &QPushButton::clicked, this, &OVDocumentContentListView::confirmButtonAction);
    row->addWidget(m_confirmButton, 0, Qt::AlignVCenter);
    setMinimumHeight(64);
}

// m_document has to be replaced first, since followDocumentContext reads its context and
// refreshContent its live document. A configuration without a document is allowed and leaves the
// row blank except for the configured icon.
void OVDocumentContentListView::applyConfiguration(const OVDocumentListConfiguration &configuration)
{
    m_currentConfiguration = configuration;
    m_document = OVListedDocument(configuration.document);
    followDocumentContext();
    // A row given another document shows that document's texts and marks at once: a scrolled
    // list never paints a row empty or with the name it showed before.
    refreshContent({});
    m_iconImageView->setPixmap(configuration.icon.pixmap(cListRowIconSize, cListRowIconSize));
}

// Refreshes after 100 ms and hands the completion on to refreshContent, which calls it last. Each
// call starts a timer of its own, so several calls in a row are not merged. The completion may be
// empty.
void OVDocumentContentListView::scheduleRefresh(std::function<void()> completion)
{
    QPointer<OVDocumentContentListView> self(this);
    QTimer::singleShot(100, this, [self, completion = std::move(completion)] {
        if (self)
            self->refreshContent(completion);
        else if (completion)
            completion();
    });
}

// The counterpart of setListRowAlpha: a null widget, or one that was never dimmed, counts as fully
// opaque.
qreal OVDocumentContentListView::alphaOf(const QWidget *view)
{
    const QVariant alpha = view ? view->property("ovAlpha") : QVariant();
    return alpha.isValid() ? alpha.toReal() : 1.0;
}

// Keeps the row connected to the context of its present document only. Rows are given new
// documents often, mostly within one context, so the connections are left alone until the context
// really differs; otherwise the old ones are cut first, or the row would react to saves of a
// context it no longer shows.
void OVDocumentContentListView::followDocumentContext()
{
    OVManagedObjectContext *context = m_document.context();
    if (context == m_followedContext)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_contextConnections))
        disconnect(connection);
    m_contextConnections.clear();
    m_followedContext = context;
    if (!context)
        return;
    // The context's signals come on its own queue: the main context's are the GUI thread's.
    auto changed = [this](const OVContextSaveInfo &info) { documentContextDidChange(info); };
    m_contextConnections << connect(context, &OVManagedObjectContext::objectsDidChange, this, changed)
                         << connect(context, &OVManagedObjectContext::didSave, this, changed);
}

// Both the change and the save signal arrive here. Changes that do not remove this row's document
// are ignored, so edits to it do not refresh the row from here.
void OVDocumentContentListView::documentContextDidChange(const OVContextSaveInfo &info)
{
    if (!m_document.pointer() || !m_document.isRemovedBy(info))
        return;
    // The screen lists anew shortly; until then the row shows nothing of the deleted document.
    m_document = OVListedDocument();
    // The configuration holds its own pointer to the document, which must not outlive it either.
    m_currentConfiguration.document = nullptr;
    refreshContent({});
}

// The same rule as in refreshContent, for items made outside it: 1.0 once the last version is
// downloaded, else 0.5, also when there is no document or version.
qreal OVDocumentContentListView::rowAlpha(Document *document)
{
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    return version && version->isDownloaded().toBool() ? 1.0 : 0.5;
}

// Empties the row for the case without a version. The main icon is left alone, because
// applyConfiguration sets it.
void OVDocumentContentListView::resetMarks()
{
    m_displayNameLabel->clear();
    m_lastVersionInfoTextLabel->clear();
    m_revisionLabel->clear();
    m_iconBadgeImageView->hide();
    m_favoriteImageView->hide();
    m_confirmButton->hide();
    m_confirmationAsked = false;
    // Zero width is how the stripe is hidden; resizeEvent leaves a stripe of that width as it is.
    m_borderLayer->setGeometry(0, 0, 0, m_borderLayer->height());
    // takeAt hands over ownership of the layout item but not of its widget, so both are deleted,
    // the widget first because it is reached through the item. For the stretch the widget is null,
    // which delete accepts.
    while (QLayoutItem *item = m_metaLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_metaLayout->addStretch(1);
}

// Brings the row in line with its document in one synchronous pass and can be called at any time,
// also without a document. Both branches end in applyRowTheme and the completion, which the
// refresh queue relies on to free the row's place.
void OVDocumentContentListView::refreshContent(std::function<void()> completion)
{
    ++m_refreshCount;
    Document *document = m_document.live();
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    const bool downloaded = version && version->isDownloaded().toBool();
    // A version already on the device wins over a download flag that is still set: with both true,
    // no progress bar is shown.
    const bool downloading = document && document->isDownloading().toBool() && !downloaded;
    // Equal values mean that the bar is in the wrong state: hidden while downloading, or not
    // hidden while idle. isHidden is asked, not isVisible, because the latter is also false while
    // the list itself is not on screen.
    if (m_downloadProgressView->isHidden() == downloading)
        m_downloadProgressView->setVisible(downloading);

    if (!version) {
        // A reused row shows nothing of the document it showed before.
        resetMarks();
    } else {
        m_displayNameLabel->setText(document->displayName());
        m_lastVersionInfoTextLabel->setText(version->versionInfoText());
        // The cache key identifies the pixmap's contents, so a label that already holds the shared
        // badge is not set again and causes no needless repaint.
        if (m_iconBadgeImageView->pixmap().cacheKey() != newBadgePixmap().cacheKey())
            m_iconBadgeImageView->setPixmap(newBadgePixmap());
        m_revisionLabel->setText(version->revisionNumber());

        const qreal alpha = downloaded ? 1.0 : 0.5;
        for (QWidget *view : std::initializer_list<QWidget *>{m_iconImageView, m_iconBadgeImageView, m_favoriteImageView, m_displayNameLabel,
                                                              m_lastVersionInfoTextLabel, m_revisionLabel})
            setListRowAlpha(view, alpha);

        m_confirmButton->setEnabled(downloaded);
        // Must be set before rebuildTimestampItems below, which reads it to decide whether the
        // "confirmedBy" item is coloured.
        m_confirmationAsked = document->needsToBeConfirmed().toBool();

        m_iconBadgeImageView->setVisible(document->isNew());

        const Favorite *favorite = document->favorite();
        // A favourite record can exist with its flag off, so both are tested.
        m_favoriteImageView->setVisible(favorite && favorite->isFavorite().toBool());

        rebuildTimestampItems();

        m_confirmButton->setText(OVDocumentGridViewCell::confirmButtonTitle());
        const auto &lookUp = OVAppCoreServices::current().moduleByName;
        OVModule *confirmation = lookUp ? lookUp(QStringLiteral("moduleConfirmation")) : nullptr;
        // Only a confirmation module that exists and is disabled hides the button; a missing one
        // does not. The download screen never shows it, and an unset flag counts as not being that
        // screen. The button may thus show for a document not yet downloaded, but it is then
        // disabled.
        const bool confirmable = m_confirmationAsked && !(confirmation && !confirmation->isEnabled())
            && !m_currentConfiguration.isDocumentDownloadViewController.value_or(false);
        // Styled where it shows, and again only when its look changes: a style sheet set anew
        // polishes the button again, which costs more than the rest of the row.
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        if (confirmable && theme) {
            // Whatever should cause restyling belongs in this key: the theme, being overdue, and
            // the downloaded state, which also switches the button between enabled and disabled.
            const ConfirmButtonLook look{theme, isConfirmationOverdue(document), downloaded};
            if (!(look == m_confirmButtonLook)) {
                theme->customizeConfirmButton(m_confirmButton, look.overdue);
                m_confirmButtonLook = look;
            }
        }
        if (m_confirmButton->isHidden() == confirmable)
            m_confirmButton->setVisible(confirmable);
        if (!m_hintFontSet) {
            QFont hint(QStringLiteral("HelveticaNeue-CondensedBlack"));
            hint.setPixelSize(8);
            m_downloadProgressView->setHintTextFont(hint);
            m_hintFontSet = true;
        }
    }
    applyRowTheme();
    if (completion)
        completion();
}

// Replaces the whole line of timestamps with the types chosen in the preferences, in their order.
// A single entry that is not a string leaves the line empty, and so does a missing document.
void OVDocumentContentListView::rebuildTimestampItems()
{
    while (QLayoutItem *item = m_metaLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QVariantList types = OVPreferences::sharedInstance()->documentCellTimestamps();
    bool allTexts = true;
    for (const QVariant &type : types)
        allTexts = allTexts && type.typeId() == QMetaType::QString;
    Document *document = m_document.live();
    if (allTexts && document) {
        for (const QVariant &type : types)
            addTimestampItem(document, type.toString());
    }
    // Added after the items, so that it takes the free width on the right and keeps them packed to
    // the left.
    m_metaLayout->addStretch(1);
}

bool OVDocumentContentListView::isConfirmationOverdue() const { return isConfirmationOverdue(m_document.live()); }

bool OVDocumentContentListView::isConfirmationOverdue(Document *document)
{
    // Strictly later: at the very moment of confirmBy the document is not yet overdue. Without a
    // valid date it never is.
    return document && document->confirmBy().isValid() && OVClock::now() > document->confirmBy();
}

// Appends one item for the given type, or nothing if the type is unknown or has nothing to show.
// "modified" and "downloaded" fall back to "never" when their date is missing, while the other
// types are left out, so the line may hold fewer items than the preferences list.
void OVDocumentContentListView::addTimestampItem(Document *document, const QString &type)
{
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    if (!version)
        return;
    const QString never = OVLocalizedString("never");
    auto utcDateText = [](const QDateTime &date) {
        const QString text = listRowUtcDateText(date);
        return text.isEmpty() ? OVLocalizedString("not set") : text;
    };
    QString text;
    QString iconName;
    QString prefixFormat;
    if (type == QLatin1String("modified")) {
        text = version->modifiedDate().isValid() ? utcDateText(version->modifiedDate()) : never;
        iconName = QStringLiteral("detailModifiedIcon");
    } else if (type == QLatin1String("downloaded")) {
        const QString date = listRowUtcDateText(version->lastSyncDate());
        text = date.isEmpty() ? never : date;
        iconName = QStringLiteral("detailDownloadedIcon");
    } else if (type == QLatin1String("confirmation")) {
        if (!version->confirmationDate().isValid() && !version->localConfirmationDate().isValid())
            return;
        // The order decides what is shown: confirmationDate first, then the pending word, and the
        // local date only when nothing is pending. A version with a local date and the pending
        // flag set therefore reads "pending", not the date.
        if (version->confirmationDate().isValid())
            text = listRowUtcDateText(version->confirmationDate());
        else if (version->confirmationPending().toBool())
            text = OVLocalizedString("pending");
        else
            text = listRowUtcDateText(version->localConfirmationDate());
        iconName = QStringLiteral("detailConfirmedIcon");
        prefixFormat = QStringLiteral("Confirmed: %@");
    } else if (type == QLatin1String("expiration")) {
        if (!version->expirationDate().isValid())
            return;
        text = utcDateText(version->expirationDate());
        iconName = QStringLiteral("expirationIcon");
    } else if (type == QLatin1String("validation")) {
        if (!version->validityDate().isValid())
            return;
        text = listRowUtcDateText(version->validityDate());
        iconName = QStringLiteral("documentTimestampValidationAlt");
        prefixFormat = QStringLiteral("Valid: %@");
    } else if (type == QLatin1String("confirmedBy")) {
        // Needs both confirmation dates to be missing, while "confirmation" above needs at least
        // one, so the two items never appear together.
        if (!document->confirmBy().isValid() || version->confirmationDate().isValid() || version->localConfirmationDate().isValid())
            return;
        text = listRowUtcDateText(document->confirmBy());
        iconName = QStringLiteral("detailConfirmedIconAlt");
        prefixFormat = QStringLiteral("Confirm: %@");
    } else {
        return;
    }
    if (text.isEmpty())
        return;
    QIcon icon = OVUIUtilities::iconImageWithName(iconName);
    // The words stand in for a missing icon, which otherwise tells what the date means. With the
    // format left untranslated, "pending" becomes "Confirmed: pending". Types without a prefix
    // show the bare text.
    if (icon.isNull() && !prefixFormat.isEmpty())
        text = OVLocalizedString(prefixFormat).replace(QStringLiteral("%@"), text);

    auto *imageView = new ListRowDimmableLabel;
    imageView->setFixedSize(14, 14);
    auto *label = new ListRowDimmableLabel;
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Only an unanswered request for confirmation is coloured: as an error once overdue, else like
    // the confirm button. If the theme has no valid colour for it, the item gets the ordinary
    // theme styling further down.
    const bool coloured = type == QLatin1String("confirmedBy") && m_confirmationAsked;
    QColor tint;
    if (coloured && theme)
        tint = theme->colorForName(isConfirmationOverdue(document) ? QStringLiteral("errorColor") : QStringLiteral("confirmButtonTintColor"));
    if (coloured && !icon.isNull() && tint.isValid())
        icon = OVTemplateImage::tinted(icon, tint);
    QWidget *item = OVUIUtilities::stackViewStyleForTableViewCellWithIcon(icon, text, imageView, label);
    item->setObjectName(QStringLiteral("timestamp-") + type);
    // The line holds several items side by side: each keeps the width of its text.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (coloured && tint.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, tint);
        label->setPalette(palette);
        label->setProperty("ovTextColor", tint);
    } else if (theme) {
        theme->customizeLabel(label);
        theme->customizeUIImageView(imageView);
    }
    // refreshContent dims only the row's fixed labels, so a new item has to be dimmed here; this
    // also covers a rebuild caused by a theme change.
    setListRowAlpha(item, rowAlpha(document));
    m_metaLayout->insertWidget(m_metaLayout->count(), item);
}

// Forgets what was styled so that everything is styled again, even if the theme object is the same
// one as before. The confirm button follows at the next refreshContent that shows it.
void OVDocumentContentListView::applyTheme()
{
    m_themedWith = nullptr;
    m_confirmButtonLook = {};
    applyRowTheme();
}

// Does two jobs: styling that depends on the theme alone, skipped while the theme is unchanged,
// and the priority stripe, worked out on every call because it depends on the document.
void OVDocumentContentListView::applyRowTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme) {
        // A row that was themed earlier keeps those icons; the untinted ones are only for a row
        // that has never had a theme.
        if (m_themedWith)
            return;
        m_favoriteImageView->setPixmap(listRowSmallPixmap(QStringLiteral("favoritesSmallIcon"), QColor()));
        m_revisionTagImageView->setPixmap(listRowSmallPixmap(QStringLiteral("revisiontagIcon"), QColor()));
        return;
    }
    // What depends on the theme alone is set once per theme (a theme change applies it anew).
    if (m_themedWith != theme) {
        m_themedWith = theme;
        theme->customizeLabel(m_displayNameLabel);
        theme->customizeLabel(m_lastVersionInfoTextLabel);
        theme->customizeLabel(m_revisionLabel);
        theme->customizeUIImageView(m_iconImageView);
        const QColor star = theme->colorForName(QStringLiteral("cellFavoriteIconColor"));
        m_favoriteImageView->setPixmap(listRowSmallPixmap(QStringLiteral("favoritesSmallIcon"), star));
        const QColor text = theme->colorForName(QStringLiteral("textColor"));
        m_revisionTagImageView->setPixmap(listRowSmallPixmap(QStringLiteral("revisiontagIcon"), text));
        m_downloadProgressView->setColors(theme->colorForName(QStringLiteral("confirmButtonTintColor")), QColor());
    }

    if (!m_borderLayer)
        return;
    // Leaves two pixels free above and below: a row 64 high gets a stripe of 60, starting at y =
    // 2. A row less than 4 high would give a negative value, so the content's minimum height is
    // used in its place.
    int height = this->height() - 4;
    if (height < 0)
        height = m_containerView->minimumSizeHint().height();
    Document *document = m_document.live();
    if (!document || !document->lastVersion() || !document->priority().isValid()) {
        m_borderLayer->setGeometry(0, 2, 0, height);
        return;
    }
    // Indexed by the priority itself, so 3 picks the high colour. Slot 0 is only a filler: the
    // range check below must stay ahead of the lookup, as it keeps out 0 and anything outside the
    // table.
    static const char *const colors[] = {nullptr, "libraryLowPriorityColor", "libraryMediumPriorityColor", "libraryHighPriorityColor"};
    const qint64 priority = document->priority().toLongLong();
    if (priority < 1 || priority > 3) {
        m_borderLayer->setGeometry(0, 0, 0, height);
        return;
    }
    m_borderLayer->setGeometry(0, 2, cListRowStripeWidth, height);
    // The cast is unchecked and holds because the constructor creates the stripe as this very
    // type.
    static_cast<OVPriorityStripeView *>(m_borderLayer)->setColor(theme->colorForName(QString::fromLatin1(colors[priority])));
    // The container is a sibling that fills the whole row, so the stripe must be above it to be
    // seen.
    m_borderLayer->raise();
}

void OVDocumentContentListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the stripe, so its height is adjusted here; one of zero width means no
    // priority is shown and is left alone.
    if (m_borderLayer && m_borderLayer->width() > 0)
        m_borderLayer->setGeometry(0, 2, m_borderLayer->width(), qMax(0, height() - 4));
}

// Hands the tap to the delegate and changes nothing in the row itself. Without a delegate, a live
// document or an index path the tap has no effect.
void OVDocumentContentListView::confirmButtonAction()
{
    Document *document = m_document.live();
    if (m_currentConfiguration.delegate && document && m_currentConfiguration.indexPath)
        m_currentConfiguration.delegate->confirmDocument(document, *m_currentConfiguration.indexPath);
}

double OVDocumentContentListView::currentItemProgress() const { return m_documentsModule ? m_documentsModule->itemProgress() : 0.0; }

bool OVDocumentContentListView::isDisplayLinkRunning() const { return m_displayLink && m_displayLink->isActive(); }

// The progress belongs to the module, not to this row's document, so every connected row hears the
// same values, whichever document is loading.
void OVDocumentContentListView::itemProgressDidChange()
{
    const double progress = currentItemProgress();
    // Small steps do not start the animation: with the bar at 0.4, a progress of 0.5 is passed
    // over and 0.7 starts the timer. From then on updateProgressBar moves the bar every 16 ms
    // until the progress reaches 1.
    if (progress > 0 && progress >= m_downloadProgressView->progress() + 0.2) {
        if (!isDisplayLinkRunning()) {
            if (!m_displayLink) {
                m_displayLink = new QTimer(this);
                m_displayLink->setInterval(16);
                connect(m_displayLink, &QTimer::timeout, this, &OVDocumentContentListView::updateProgressBar);
            }
            m_displayLink->start();
        }
    } else if (progress == 0) {
        // The bar must return to 0 before the next item: left at 1, it would wait for a progress
        // of 1.2 and never start again.
        QPointer<OVDocumentContentListView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->m_downloadProgressView->setProgress(0, false);
        });
    }
    // Separate from the branches above: a jump from 0.9 to 1 is too small to start the timer but
    // still queues the refresh.
    if (progress == 1.0)
        enqueueRefreshAfterDownload();
}

void OVDocumentContentListView::updateProgressBar()
{
    const double progress = currentItemProgress();
    // The bar is set before the timer is stopped, so the last tick still draws it full.
    m_downloadProgressView->setProgress(progress, false);
    if (progress >= 1 && m_displayLink)
        m_displayLink->stop();
}

// These counts may include rows already destroyed, whose entries stay until the next purge.
int OVDocumentContentListView::pendingRefreshCount() { return int(listRowThrottle().pending.size()); }
int OVDocumentContentListView::refreshingCount() { return int(listRowThrottle().refreshing.size()); }
bool OVDocumentContentListView::isRefreshTimerActive() { return listRowThrottle().timer && listRowThrottle().timer->isActive(); }

// Puts the row in the shared queue, once at most while it waits. A row whose refresh is already
// scheduled can queue again, so a download finishing in between is not lost.
void OVDocumentContentListView::enqueueRefreshAfterDownload()
{
    ListRowRefreshThrottle &throttle = listRowThrottle();
    if (!throttle.pending.contains(this))
        throttle.pending.append(this);
    if (throttle.timer)
        return;
    // Owned by the application, not by the row that happens to start it, because it serves the
    // other rows even after this one is destroyed.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, timer, [] { QTimer::singleShot(0, &OVDocumentContentListView::processPendingRefreshes); });
    throttle.timer = timer;
    timer->start();
}

// Runs on each tick and moves rows, oldest first, from pending to refreshing, up to ten at once.
// With 25 rows waiting and each batch done before the next tick, the batches are 10, 10 and 5;
// this spreads the work so that a finished download does not refresh the whole list in one go.
void OVDocumentContentListView::processPendingRefreshes()
{
    ListRowRefreshThrottle &throttle = listRowThrottle();
    throttle.pending.removeAll(nullptr);
    // A row destroyed before its refresh never reports back, so its entry has to be purged here or
    // it would hold one of the ten places for good.
    throttle.refreshing.removeAll(nullptr);
    const int room = cListRowMaxScheduledRefreshes - int(throttle.refreshing.size());
    for (int i = 0; i < room && !throttle.pending.isEmpty(); ++i) {
        QPointer<OVDocumentContentListView> view = throttle.pending.takeFirst();
        throttle.refreshing.append(view);
        QTimer::singleShot(100, view.data(), [view] {
            // The bare pointer is enough for the completion, since refreshContent calls it before
            // returning, while the row still exists.
            if (view)
                view->refreshContent([raw = view.data()] { finishPendingRefresh(raw); });
        });
    }
    // Usually finishPendingRefresh ends the timer; this covers the case where the last rows were
    // destroyed and none was left to report.
    if (throttle.pending.isEmpty() && throttle.refreshing.isEmpty() && throttle.timer) {
        throttle.timer->deleteLater();
        // Cleared at once, because deleteLater keeps the object for a while and
        // enqueueRefreshAfterDownload would take it for a running timer and start none.
        throttle.timer = nullptr;
    }
}

// Called at the end of a queued refresh to free the row's place. The last row out stops the timer,
// so nothing ticks while the queue is empty; the next finished download starts a new one.
void OVDocumentContentListView::finishPendingRefresh(OVDocumentContentListView *view)
{
    ListRowRefreshThrottle &throttle = listRowThrottle();
    throttle.refreshing.removeAll(view);
    throttle.refreshing.removeAll(nullptr);
    throttle.pending.removeAll(nullptr);
    if (throttle.refreshing.isEmpty() && throttle.pending.isEmpty() && throttle.timer) {
        throttle.timer->deleteLater();
        throttle.timer = nullptr;
    }
}
