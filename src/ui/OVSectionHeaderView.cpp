/*
 * Builds a folder header's row of buttons, name and counts and keeps it in step with taps, the
 * assigned folder and the theme. A tap changes nothing here: it goes to the delegate with the
 * section index, and the opened look follows when setOpened is called. A folder assignment or a
 * structure notification starts a count, whose result comes back through applyCounts into the
 * labels and icons. Both setOpened and applyCounts finish with updateColorScheme, because they put
 * in icons that still need tinting. customInit must run first, since the other methods use the
 * child widgets it creates.
 */
#include "ui/OVSectionHeaderView.h"

#include "model/Document.h"
#include "model/OVFolder.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSectionHeaderViewDelegate.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The two names that handleDocumentStructureChanged takes as a reason to recount.
const QString documentStructureDidChange = Document::structureDidChangeNotification();
const QString transferDocumentStructureDidChange = Document::transferStructureDidChangeNotification();

QLabel *makeIconView(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(18, 18);
    // Scaling fits the 36 by 36 pixmaps from setIcon and tintIcon into the 18 by 18 label, which
    // leaves twice the detail for high-density screens.
    label->setScaledContents(true);
    return label;
}

QLabel *makeCountLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Keeps a little room for the number even while calculateFolderInfo has cleared the text.
    label->setMinimumWidth(14);
    return label;
}

QColor textColorOf(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

void setIcon(QLabel *view, const QString &iconName)
{
    // The name is kept on the label itself, so tintIcon can fetch the plain icon again and
    // updateCellImages can tell whether there is one to show.
    view->setProperty("ovIconName", iconName);
    if (iconName.isEmpty())
        view->clear();
    else
        view->setPixmap(OVKitIcons::iconImageWithName(iconName).pixmap(QSize(36, 36)));
}

// Starts from the named icon, not from the pixmap on the label, so repeated theme changes do not
// tint an already tinted picture. A label without an icon name, or an invalid colour, is left as
// it is.
void tintIcon(QLabel *view, const QColor &color)
{
    const QString iconName = view->property("ovIconName").toString();
    if (!iconName.isEmpty() && color.isValid())
        view->setPixmap(OVTemplateImage::tinted(OVKitIcons::iconImageWithName(iconName).pixmap(QSize(36, 36)), color));
}

}

OVSectionHeaderView::OVSectionHeaderView(QWidget *parent)
    : QWidget(parent)
{
    customInit();
}

OVSectionHeaderView::OVSectionHeaderView(const QRect &frame, const QString &title, int section, bool disclosureDisplay,
                                         OVSectionHeaderViewDelegate *delegate, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // Has to come before the title and the arrow are set below, as it creates both widgets.
    customInit();
    m_delegate = delegate;
    m_opened = false;
    m_sectionIndex = section;
    m_titleLabel->setText(title);
    // Hides just the arrow; the folder button stays, and the rest of the header still takes taps.
    m_disclosureButton->setVisible(disclosureDisplay);
}

OVSectionHeaderView::~OVSectionHeaderView()
{
    // Counts still under way find no header any more and are dropped.
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Both observers call back through a captured this, so they have to be removed before the
    // header is gone. A token of 0 means nothing was registered, as for a header that never got a
    // notification name.
    if (m_colorObserverToken)
        center->removeObserver(m_colorObserverToken);
    if (m_structureObserverToken)
        center->removeObserver(m_structureObserverToken);
}

// Creates the child widgets, lays them out, connects the buttons and subscribes to theme changes.
// Both constructors call it once; a second call would build a second set of widgets and lose the
// first observer token.
void OVSectionHeaderView::customInit()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    outer->addWidget(m_contentView);
    auto *row = new QHBoxLayout(m_contentView);
    row->setContentsMargins(6, 4, 14, 4);
    row->setSpacing(6);

    m_disclosureButton = new QToolButton(m_contentView);
    m_disclosureButton->setObjectName(QStringLiteral("disclosureButton"));
    m_disclosureButton->setCheckable(true);
    m_disclosureButton->setAutoRaise(true);
    m_disclosureButton->setIconSize(QSize(11, 11));
    m_disclosureButton->setFixedSize(20, 30);
    m_disclosureFolderButton = new QToolButton(m_contentView);
    m_disclosureFolderButton->setObjectName(QStringLiteral("disclosureFolderButton"));
    m_disclosureFolderButton->setCheckable(true);
    m_disclosureFolderButton->setAutoRaise(true);
    m_disclosureFolderButton->setIconSize(QSize(26, 26));
    m_disclosureFolderButton->setFixedSize(32, 32);
    m_titleLabel = new QLabel(m_contentView);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont font = m_titleLabel->font();
    font.setBold(true);
    m_titleLabel->setFont(font);
    m_mediumActivityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, m_contentView);
    m_mediumActivityIndicator->setObjectName(QStringLiteral("mediumActivityIndicator"));
    m_mediumActivityIndicator->setHidesWhenStopped(true);
    m_mediumActivityIndicator->setFixedSize(20, 20);
    // Stays hidden until calculateFolderInfo starts a count.
    m_mediumActivityIndicator->hide();
    m_documentsImageView = makeIconView(m_contentView, QStringLiteral("documentsImageView"));
    m_numberOfDocuments = makeCountLabel(m_contentView, QStringLiteral("numberOfDocuments"));
    m_subfolderImageView = makeIconView(m_contentView, QStringLiteral("subfolderImageView"));
    m_numberOfSubfolders = makeCountLabel(m_contentView, QStringLiteral("numberOfSubfolders"));
    m_confirmationsImageView = makeIconView(m_contentView, QStringLiteral("confirmationsImageView"));
    m_numberOfConfirmations = makeCountLabel(m_contentView, QStringLiteral("numberOfConfirmations"));

    // The name takes the whole width beside the buttons (in two lines when it needs them), the
    // counts go under it: a narrow folder pane still shows every name whole.
    m_titleLabel->setWordWrap(true);
    // Ignored makes the layout disregard the label's own width hint, so a long name wraps instead
    // of widening the header.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_disclosureButton);
    row->addWidget(m_disclosureFolderButton);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    // This stretch and the equal one after the counts centre the name and counts vertically.
    texts->addStretch(1);
    texts->addWidget(m_titleLabel);
    auto *counts = new QHBoxLayout;
    counts->setContentsMargins(0, 0, 0, 0);
    counts->setSpacing(4);
    counts->addWidget(m_mediumActivityIndicator);
    for (QWidget *widget : {static_cast<QWidget *>(m_subfolderImageView), static_cast<QWidget *>(m_numberOfSubfolders),
                            static_cast<QWidget *>(m_documentsImageView), static_cast<QWidget *>(m_numberOfDocuments),
                            static_cast<QWidget *>(m_confirmationsImageView), static_cast<QWidget *>(m_numberOfConfirmations)})
        counts->addWidget(widget);
    // Takes up the spare width, so the counts stay together at the left under the name.
    counts->addStretch(1);
    texts->addLayout(counts);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    m_disclosureButton->setIcon(OVKitIcons::iconImageWithName(QStringLiteral("carat")));
    m_disclosureFolderButton->setIcon(OVKitIcons::iconImageWithName(QStringLiteral("folderClosed")));
    connect(m_disclosureButton, &QToolButton::clicked, this, [this]() {
        // A checkable button flips itself on a click. Setting it back to m_opened leaves the
        // change to setOpened, so a delegate that does not open the section leaves no wrongly
        // checked arrow. setChecked does not emit clicked, so this does not call itself again.
        m_disclosureButton->setChecked(m_opened);
        if (m_delegate)
            m_delegate->sectionHeaderViewDidTapDisclosure(this, m_sectionIndex);
    });
    connect(m_disclosureFolderButton, &QToolButton::clicked, this, [this]() {
        // Undone for the same reason as on the arrow. From here the tap takes the same way as one
        // on the free space of the header.
        m_disclosureFolderButton->setChecked(m_opened);
        disclosureAction();
    });
    setAttribute(Qt::WA_StyledBackground);
    // Without the fill, the Window colour that configureSelected puts in the palettes would not be
    // painted on these plain widgets.
    setAutoFillBackground(true);
    m_contentView->setAutoFillBackground(true);
    // Needs all the widgets above. At this point the header is closed and its counts are 0, so it
    // starts in the normal colours.
    updateColorScheme();
    m_colorObserverToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
}

void OVSectionHeaderView::disclosureAction() { touchActionWithUserAction(true); }

void OVSectionHeaderView::mousePressEvent(QMouseEvent *event)
{
    // The whole header is the button: a tap on its name, counts or empty space opens the folder.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void OVSectionHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap is a left press followed by a left release inside the header; dragging out before
    // letting go cancels it. The flag is cleared on the release of whichever button comes first,
    // so a right click made while the left button is held cancels the tap too.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!tapped) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    disclosureAction();
}

void OVSectionHeaderView::touchActionWithUserAction(bool userAction)
{
    Q_UNUSED(userAction);
    // Passes the section index held at the moment of the tap, so a list that renumbers its
    // sections must keep it current with setSectionIndex. Without a delegate the tap has no
    // effect.
    if (m_delegate)
        m_delegate->sectionHeaderView(this, m_sectionIndex);
}

// Moves the buttons, icons and background to the new state without telling the delegate, so a
// delegate may call it while handling a tap. Setting the state the header already has does
// nothing.
void OVSectionHeaderView::setOpened(bool opened)
{
    if (opened == m_opened)
        return;
    m_disclosureButton->setChecked(opened);
    updateDisclosureButtonImage(opened);
    m_disclosureFolderButton->setChecked(opened);
    m_disclosureFolderButton->setIcon(OVKitIcons::iconImageWithName(opened ? QStringLiteral("folderOpen") : QStringLiteral("folderClosed")));
    // Must be set before configureSelected, which picks the background from it.
    m_opened = opened;
    configureSelected();
    // The icons put in above are plain, so they are tinted here.
    updateColorScheme();
    update();
}

void OVSectionHeaderView::updateDisclosureButtonImage(bool opened)
{
    m_disclosureButton->setIcon(OVKitIcons::iconImageWithName(opened ? QStringLiteral("carat-open") : QStringLiteral("carat")));
}

void OVSectionHeaderView::configureSelected()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor color = theme->colorForName(m_opened ? QStringLiteral("tableFolderSelectedItemColor") : QStringLiteral("tableFolderItemColor"));
    // Both widgets fill their own background and the content view lies on top, so both need the
    // colour.
    for (QWidget *widget : {static_cast<QWidget *>(this), m_contentView}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
    }
}

void OVSectionHeaderView::setNotificationName(const QString &name)
{
    // There is one token for the structure observer. A second registration would overwrite it, and
    // the destructor could no longer remove the first.
    if (!m_notificationName.isEmpty() || name.isEmpty())
        return;
    m_notificationName = name;
    m_structureObserverToken = OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, name, [this](const OVNotification &notification) { handleDocumentStructureChanged(notification.name); });
}

// Recounts the folder held now, not the one held when the observer was registered. A name other
// than the two known ones is ignored.
void OVSectionHeaderView::handleDocumentStructureChanged(const QString &notificationName)
{
    if ((notificationName == documentStructureDidChange || notificationName == transferDocumentStructureDidChange))
        calculateFolderInfo(m_folder.get());
}

void OVSectionHeaderView::setFolder(OVFolder *folder)
{
    m_folder.reset(folder);
    updateColorScheme();
    calculateFolderInfo(folder);
}

bool OVSectionHeaderView::isCounting() const { return m_mediumActivityIndicator->isAnimating(); }

void OVSectionHeaderView::calculateFolderInfo(OVFolder *folder)
{
    // Covers a header without a folder as well as one whose folder was freed before the
    // notification arrived.
    if (!folder)
        return;
    m_mediumActivityIndicator->show();
    m_mediumActivityIndicator->startAnimating();
    // The old numbers go at once, while the icons and the stored counts stay until applyCounts
    // replaces them.
    m_numberOfDocuments->clear();
    m_numberOfSubfolders->clear();
    m_numberOfConfirmations->clear();

    m_counter.count(folder, this, [this](const QList<qint64> &counts) { applyCounts(counts); });
}

void OVSectionHeaderView::applyCounts(const QList<qint64> &counts)
{
    // The list holds documents, sub-folders, confirmations and confirmations by date, in that
    // order. value() gives 0 for a missing entry, so a short list does not read out of range. Note
    // that updateFolderInfo takes the folders first: counts 5, 2, 1, 0 are passed on as 2, 5, 1,
    // 0.
    m_numberOfDocs = counts.value(0);
    m_numberOfFolders = counts.value(1);
    m_numberOfConfirm = counts.value(2);
    m_numberOfConfirmByDate = counts.value(3);
    m_mediumActivityIndicator->stopAnimating();
    m_mediumActivityIndicator->hide();
    updateFolderInfo(m_numberOfFolders, m_numberOfDocs, m_numberOfConfirm, m_numberOfConfirmByDate);
    // Runs after the new icons are in place and the by-date count is stored, as it tints the
    // former and picks the confirmation colour from the latter.
    updateColorScheme();
    // Comes last, so a receiver reads the new counts and finds the labels already filled.
    Q_EMIT folderInfoUpdated();
}

// A count of 0 gives an empty text rather than "0", so an empty folder shows no number; 12 gives
// "12".
QString OVSectionHeaderView::numberOfDocumentsString(qint64 count) { return count < 1 ? QString() : QString::number(count); }
QString OVSectionHeaderView::numberOfFoldersString(qint64 count) { return count == 0 ? QString() : QString::number(count); }
QString OVSectionHeaderView::numberOfConfirmationsString(qint64 count) { return count == 0 ? QString() : QString::number(count); }

void OVSectionHeaderView::updateFolderInfo(qint64 folders, qint64 documents, qint64 confirmations, qint64 confirmByDate)
{
    m_numberOfDocuments->setText(numberOfDocumentsString(documents));
    m_numberOfSubfolders->setText(numberOfFoldersString(folders));
    m_numberOfConfirmations->setText(numberOfConfirmationsString(confirmations));
    updateCellImages(folders, documents, confirmations, confirmByDate);
}

void OVSectionHeaderView::updateCellImages(qint64 folders, qint64 documents, qint64 confirmations, qint64 confirmByDate)
{
    Q_UNUSED(confirmByDate);
    setIcon(m_documentsImageView, documents >= 1 ? QStringLiteral("doc.text") : QString());
    setIcon(m_subfolderImageView, folders >= 1 ? QStringLiteral("folderClosed") : QString());
    setIcon(m_confirmationsImageView, confirmations >= 1 ? QStringLiteral("folderRequiredConfirmations") : QString());
    // An icon is hidden when its count is 0, and the layout closes the gap. With 2 folders, 0
    // documents and 1 confirmation, the folder and confirmation icons show and the document icon
    // does not.
    for (QLabel *view : {m_documentsImageView, m_subfolderImageView, m_confirmationsImageView})
        view->setVisible(!view->property("ovIconName").toString().isEmpty());
}

// Colours the labels first, since the icons then take their tint from the label colours. Safe to
// repeat is the rule it follows for counts too: it reads the stored values and changes none of
// them.
void OVSectionHeaderView::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeView(m_contentView);
    theme->customizeLabel(m_titleLabel);
    theme->customizeLabel(m_numberOfDocuments);
    theme->customizeLabel(m_numberOfSubfolders);
    theme->customizeButton(m_disclosureButton);
    theme->customizeButton(m_disclosureFolderButton);
    // With at least one confirmation due by a date, the number gets the error colour, and the
    // tinting below carries it over to the icon. Back at 0, customizeLabel restyles the number.
    if (m_numberOfConfirmByDate < 1) {
        theme->customizeLabel(m_numberOfConfirmations);
        theme->customizeUIImageView(m_confirmationsImageView);
    } else {
        QPalette palette = m_numberOfConfirmations->palette();
        palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("errorColor")));
        m_numberOfConfirmations->setPalette(palette);
    }
    tintIcon(m_documentsImageView, textColorOf(m_numberOfDocuments));
    tintIcon(m_subfolderImageView, textColorOf(m_numberOfSubfolders));
    tintIcon(m_confirmationsImageView, textColorOf(m_numberOfConfirmations));
    theme->customizeUIImageView(m_documentsImageView);
    theme->customizeUIImageView(m_subfolderImageView);
    theme->customizeActivityIndicator(m_mediumActivityIndicator);
    const QColor tint = textColorOf(m_titleLabel);
    m_disclosureButton->setIcon(OVTemplateImage::tinted(m_disclosureButton->icon(), tint));
    m_disclosureFolderButton->setIcon(OVTemplateImage::tinted(m_disclosureFolderButton->icon(), tint));
    // Comes after customizeView, so the background for the opened or closed state is the one that
    // remains.
    configureSelected();
}
