/*
 * Shows a folder as a table row: its icon and name, then the numbers of documents, subfolders and
 * confirmations, each beside its own icon. setFolder starts a count, during which an activity
 * indicator runs; the result comes back through applyCounts, which fills the labels, recolours the
 * row and emits folderInfoUpdated. A structure notification starts the count again for the same
 * folder. Colours come from the current theme and are applied anew when the colour scheme changes.
 */
#include "ui/FolderViewCell.h"

#include "model/Document.h"
#include "model/OVFolder.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVElidingLabel.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel *folderRowIconView(QWidget *parent, const QString &name, int size)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(size, size);
    // The pixmap is stretched to the fixed size, so one 36 pixel rendering serves both the 28 and
    // the 18 pixel views.
    label->setScaledContents(true);
    return label;
}

QLabel *folderRowCountLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumWidth(16);
    return label;
}

// Shows the named icon, or clears the view for an empty name. An invalid tint leaves the icon in
// its own colours.
void folderRowSetIcon(QLabel *view, const QString &iconName, const QColor &tint)
{
    // The name is kept on the view because the pixmap does not tell it: updateColorScheme reads it
    // to draw the icon again in a new colour, and updateFolderInfoWithFolders to decide whether
    // the view is shown.
    view->setProperty("ovIconName", iconName);
    if (iconName.isEmpty()) {
        view->clear();
        return;
    }
    const QPixmap pixmap = OVKitIcons::iconImageWithName(iconName).pixmap(QSize(36, 36));
    view->setPixmap(tint.isValid() ? OVTemplateImage::tinted(pixmap, tint) : pixmap);
}

QColor folderRowTextColor(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

} // namespace

FolderViewCell::FolderViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("FolderViewCell"));
    setMinimumHeight(60);
    QHBoxLayout *row = contentLayout();
    m_iconImage = folderRowIconView(contentView(), QStringLiteral("iconImage"), 28);
    // The name takes the room the counts leave; a longer one ends in an ellipsis, whole in its tooltip.
    m_nameLabel = new OVElidingLabel(contentView());
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_numberOfDocumentsLabel = folderRowCountLabel(contentView(), QStringLiteral("numberOfDocumentsLabel"));
    m_documentsImageView = folderRowIconView(contentView(), QStringLiteral("documentsImageView"), 18);
    m_numberOfSubfoldersLabel = folderRowCountLabel(contentView(), QStringLiteral("numberOfSubfoldersLabel"));
    m_subfolderImageView = folderRowIconView(contentView(), QStringLiteral("subfolderImageView"), 18);
    m_numberOfConfirmationsLabel = folderRowCountLabel(contentView(), QStringLiteral("numberOfConfirmationsLabel"));
    m_confirmationsImageView = folderRowIconView(contentView(), QStringLiteral("confirmationsImageView"), 18);
    m_infoActivityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, contentView());
    m_infoActivityIndicator->hide();
    // The row shows no text or accessory of a plain cell: all its room is the name's and the counts'.
    textLabel()->hide();
    accessoryView()->hide();
    row->insertWidget(0, m_iconImage);
    // The name is the only one of these views with a stretch factor, so it gets the width left
    // over.
    row->insertWidget(1, m_nameLabel, 1);
    // The remaining seven views take positions 2 to 8, each icon directly before its number.
    int at = 2;
    for (QWidget *view : std::initializer_list<QWidget *>{m_infoActivityIndicator, m_documentsImageView, m_numberOfDocumentsLabel,
                                                          m_subfolderImageView, m_numberOfSubfoldersLabel, m_confirmationsImageView,
                                                          m_numberOfConfirmationsLabel})
        row->insertWidget(at++, view);
    folderRowSetIcon(m_iconImage, QStringLiteral("folderClosed"), QColor());
    m_colorObserverToken = OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                             [this](const OVNotification &) { updateColorScheme(); });
    // Comes last, as it touches the labels, icons and indicator created above.
    updateColorScheme();
}

// Both observers call back into this cell, so they are removed with it. The second exists only if
// setNotificationName was given a name.
FolderViewCell::~FolderViewCell()
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->removeObserver(m_colorObserverToken);
    if (m_structureObserverToken)
        center->removeObserver(m_structureObserverToken);
}

void FolderViewCell::setFolder(OVFolder *folder)
{
    m_folder.reset(folder);
    updateColorScheme();
    m_nameLabel->setText(folder ? folder->displayName() : QString());
    m_nameLabel->setToolTip(m_nameLabel->text());
    updateFolderInfo();
}

// The first non-empty name is final. Later calls return at once, so there is never more than one
// structure observer and the single token is enough to remove it.
void FolderViewCell::setNotificationName(const QString &name)
{
    if (!m_notificationName.isEmpty() || name.isEmpty())
        return;
    m_notificationName = name;
    m_structureObserverToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, name, [this](const OVNotification &notification) { handleDocumentStructureChanged(notification.name); });
}

// Only the two structure notifications of Document lead to a new count; an observer registered
// under another name has no effect. Without a folder there is nothing to count.
void FolderViewCell::handleDocumentStructureChanged(const QString &notificationName)
{
    if ((notificationName == Document::structureDidChangeNotification() || notificationName == Document::transferStructureDidChangeNotification())
        && m_folder.get())
        updateFolderInfo();
}

// The indicator's animation is the state itself: updateFolderInfo starts it, and applyCounts or a
// missing folder stops it.
bool FolderViewCell::isCounting() const { return m_infoActivityIndicator->isAnimating(); }

// Affects only the folder icon. updateColorScheme leaves that icon alone, so the tint survives a
// theme change.
void FolderViewCell::setIconTint(const QColor &tint)
{
    m_iconTint = tint;
    folderRowSetIcon(m_iconImage, QStringLiteral("folderClosed"), tint);
}

// Starts a count for the current folder and returns before the row is filled. Without a folder it
// empties the row at once, and folderInfoUpdated is not emitted.
void FolderViewCell::updateFolderInfo()
{
    OVFolder *folder = m_folder.get();
    if (!folder) {
        // A row without folder shows none of the counts of the folder it showed before.
        m_counter.invalidate();
        m_infoActivityIndicator->stopAnimating();
        m_infoActivityIndicator->hide();
        updateFolderInfoWithFolders(0, 0, 0, 0);
        return;
    }
    m_infoActivityIndicator->show();
    m_infoActivityIndicator->startAnimating();
    // Emptied first, so that the figures of the previous folder do not stand beside the new name
    // while the count runs.
    m_numberOfDocumentsLabel->clear();
    m_numberOfSubfoldersLabel->clear();
    m_numberOfConfirmationsLabel->clear();
    m_counter.count(folder, this, [this](const QList<qint64> &counts) { applyCounts(counts); });
}

// The list is ordered documents, folders, confirmations, confirmations by date. value() gives 0
// for a missing entry, so {5, 2} means 5 documents, 2 folders and no confirmations.
void FolderViewCell::applyCounts(const QList<qint64> &counts)
{
    m_numberOfDocuments = counts.value(0);
    m_numberOfFolders = counts.value(1);
    m_numberOfConfirmations = counts.value(2);
    m_numberOfConfirmByDate = counts.value(3);
    m_infoActivityIndicator->stopAnimating();
    m_infoActivityIndicator->hide();
    // Folders come before documents here, the reverse of their order in the list.
    updateFolderInfoWithFolders(m_numberOfFolders, m_numberOfDocuments, m_numberOfConfirmations, m_numberOfConfirmByDate);
    // Has to follow the line above, which sets the count icons untinted, and the storing of
    // m_numberOfConfirmByDate, which decides the colour of the confirmations.
    updateColorScheme();
    Q_EMIT folderInfoUpdated();
}

// Fills the three counts and hides those that are zero. With 2 folders, 0 documents and 1
// confirmation the labels read "2", "" and "1", and the document icon and label disappear.
void FolderViewCell::updateFolderInfoWithFolders(qint64 folders, qint64 documents, qint64 confirmations, qint64 confirmByDate)
{
    Q_UNUSED(confirmByDate);
    const auto text = [](qint64 count) { return count == 0 ? QString() : QString::number(count); };
    m_numberOfDocumentsLabel->setText(text(documents));
    m_numberOfSubfoldersLabel->setText(text(folders));
    m_numberOfConfirmationsLabel->setText(text(confirmations));
    folderRowSetIcon(m_documentsImageView, documents >= 1 ? QStringLiteral("doc.text") : QString(), QColor());
    folderRowSetIcon(m_subfolderImageView, folders >= 1 ? QStringLiteral("folderClosed") : QString(), QColor());
    folderRowSetIcon(m_confirmationsImageView, confirmations >= 1 ? QStringLiteral("folderRequiredConfirmations") : QString(), QColor());
    // A count of none shows neither its icon nor its number, and takes no room from the name.
    for (QLabel *view : {m_documentsImageView, m_subfolderImageView, m_confirmationsImageView})
        view->setVisible(!view->property("ovIconName").toString().isEmpty());
    for (QLabel *view : {m_numberOfDocumentsLabel, m_numberOfSubfoldersLabel, m_numberOfConfirmationsLabel})
        view->setVisible(!view->text().isEmpty());
}

// Without a current theme the row keeps the colours it has.
void FolderViewCell::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeLabel(m_nameLabel);
    theme->customizeLabel(m_numberOfDocumentsLabel);
    theme->customizeLabel(m_numberOfSubfoldersLabel);
    // From one confirmation by date upwards the number is drawn in the theme's error colour, and
    // the icon follows it below.
    if (m_numberOfConfirmByDate < 1) {
        theme->customizeLabel(m_numberOfConfirmationsLabel);
    } else {
        QPalette palette = m_numberOfConfirmationsLabel->palette();
        palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("errorColor")));
        m_numberOfConfirmationsLabel->setPalette(palette);
    }
    // Each icon takes the text colour of its label, so the labels must be coloured before this
    // loop. An icon without a name stays empty.
    for (auto [icon, label] : {std::pair{m_documentsImageView, m_numberOfDocumentsLabel}, std::pair{m_subfolderImageView, m_numberOfSubfoldersLabel},
                               std::pair{m_confirmationsImageView, m_numberOfConfirmationsLabel}})
        folderRowSetIcon(icon, icon->property("ovIconName").toString(), folderRowTextColor(label));
    theme->customizeActivityIndicator(m_infoActivityIndicator);
    setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableFolderSelectedItemColor")));
}

void FolderViewCell::setSelected(bool selected, bool animated)
{
    OVTableCell::setSelected(selected, animated);
    // Set after the base call, so the folder colour is the last one given.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableFolderSelectedItemColor")));
}
