/*
 * Lays out a table row once and refills it whenever setFileItem is given another file, so that one
 * cell can serve many files in turn. setFileItem works out the type identifier first, picks an
 * icon and a type name from it, throws the old attribute lines away, builds new ones through
 * addAttributeRow and ends in updateCell for the colours. The two label lists hold plain pointers
 * into the current attribute lines, so they have to be emptied whenever those lines are deleted.
 */
#include "transfer/area/screens/TransferViewCell.h"

#include "core/OVDocumentTypes.h"
#include "core/OVLocalized.h"
#include "ui/OVElidingLabel.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace {

QString transferCellDateText(const QDateTime &date)
{
    // An invalid date gives empty text, which addAttributeRow leaves out when the line's icon is
    // available.
    if (!date.isValid())
        return {};
    const QLocale locale;
    // The date follows the locale's short form, but the time is fixed to 24 hours with seconds, so
    // files made within the same minute can be told apart.
    return locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(date.time(), QStringLiteral("HH:mm:ss"));
}

} // namespace

TransferViewCell::TransferViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("TransferViewCell"));
    m_iconImage = new QLabel(contentView());
    m_iconImage->setObjectName(QStringLiteral("iconImage"));
    m_iconImage->setFixedSize(44, 44);
    // The parts of the row let mouse events through, so a click on the icon or a text reaches the
    // row behind them and can select it.
    m_iconImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A long name (up to 255 bytes) ends in an ellipsis within its own column, and a name written
    // right to left stays in that column too, never drawn into the dates beside it.
    m_fileNameLabel = new OVElidingLabel(contentView());
    m_fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    m_fileNameLabel->setProperty("ovMayElide", true);
    QFont bold = m_fileNameLabel->font();
    bold.setBold(true);
    m_fileNameLabel->setFont(bold);
    m_fileNameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fileTypeLabel = new QLabel(contentView());
    m_fileTypeLabel->setObjectName(QStringLiteral("fileTypeLabel"));
    m_fileTypeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fileStackView = new QWidget(contentView());
    m_fileStackView->setObjectName(QStringLiteral("fileStackView"));
    m_fileStackView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A fixed width lines the dates and sizes up from row to row; the name column takes the rest
    // through its stretch of 1.
    m_fileStackView->setFixedWidth(230);
    m_fileStackLayout = new QVBoxLayout(m_fileStackView);
    m_fileStackLayout->setContentsMargins(0, 0, 0, 0);
    m_fileStackLayout->setSpacing(2);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_fileNameLabel);
    texts->addWidget(m_fileTypeLabel);
    texts->addStretch(1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_iconImage, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_fileStackView, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(row, 1);
    // The base cell's own labels and image are hidden, since this row brings its own and both
    // would otherwise share the space.
    textLabel()->hide();
    detailTextLabel()->hide();
    imageView()->hide();
    // The same 75 that the list's controller gives as its normal row height.
    setMinimumHeight(75);
}

// Divides by 1024 until the value is below 1024, then prints one decimal. 1536 becomes 1.5 and
// gives "1.5 KB"; 1048576 is divided twice, prints as "1.0" and loses its zero, giving "1 MB".
QString TransferViewCell::humanReadableSize(qint64 size)
{
    static const char *const units[] = {"Byte", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    constexpr int lastUnit = int(sizeof(units) / sizeof(units[0])) - 1;
    double value = double(size);
    int unit = 0;
    // The largest qint64 is about 8 EB, index 6, so the bound on the unit only keeps the index
    // inside the table. The absolute value lets a negative size scale in the same way.
    while (std::abs(value) >= 1024.0 && unit < lastUnit) {
        value /= 1024.0;
        ++unit;
    }
    const QLocale locale;
    QString number = locale.toString(value, 'f', 1);
    // Built from the locale's own decimal sign and zero digit, so "1,0" in a German locale is
    // shortened as well. Only a final zero decimal goes; 1.5 stays whole.
    const QString zeroDecimal = QString(locale.decimalPoint()) + locale.zeroDigit();
    if (number.endsWith(zeroDecimal))
        number.chop(zeroDecimal.size());
    return QStringLiteral("%1 %2").arg(number, OVLocalizedString(units[unit]));
}

QString TransferViewCell::typeIdentifierForFile(const QString &path)
{
    // Only the part after the last dot counts: "a.tar.gz" is looked up as "gz".
    const QString declared = OVDocumentTypes::utiForFileExtension(QFileInfo(path).suffix());
    if (!declared.isEmpty())
        return declared;
    // MatchExtension goes by the name alone and does not read the file. A name without a known
    // extension gives the general type application/octet-stream.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

// The identifier may be a declared one or a MIME name. A declared one is named by the app's table;
// otherwise it is looked up as a MIME type for its description. If that gives none, the app's
// table has the last word.
QString TransferViewCell::typeNameForFile(const QString &path)
{
    const QString uti = typeIdentifierForFile(path);
    if (!OVDocumentTypes::documentTypeWithUTI(uti).isEmpty())
        return OVDocumentTypes::typeNameForUTI(uti);
    const QMimeType mime = QMimeDatabase().mimeTypeForName(uti);
    if (mime.isValid() && !mime.comment().isEmpty())
        return mime.comment();
    return OVDocumentTypes::typeNameForUTI(uti);
}

void TransferViewCell::setFileItem(const OVFileItem &item)
{
    m_fileItem = item;
    const QString path = item.url().toLocalFile();
    m_typeIdentifier = typeIdentifierForFile(path);

    QIcon icon;
    const QStringList declaredIcons = OVDocumentTypes::typeIconFilesForUTI(m_typeIdentifier);
    // The declared icon is listed as a file name, so its last extension is cut off before the
    // lookup: "x.png" is asked for as "x".
    if (!declaredIcons.isEmpty())
        icon = OVUIUtilities::iconImageWithName(QFileInfo(declaredIcons.last()).completeBaseName());
    // An icon counts only when it draws something (a desktop without an icon theme gives empty ones).
    auto drawable = [](const QIcon &candidate) { return !candidate.isNull() && !candidate.pixmap(44, 44).isNull(); };
    // Falls from the specific to the general: declared icon, the desktop's icon for the exact
    // type, its icon for the broader kind, and last the app's default document icon.
    if (!drawable(icon)) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(mime.iconName());
        if (!drawable(icon))
            icon = QIcon::fromTheme(mime.genericIconName());
    }
    if (!drawable(icon))
        icon = OVUIUtilities::iconImageWithName(QStringLiteral("docTypeDefault"));
    m_iconImage->setPixmap(icon.pixmap(44, 44));
    m_iconImage->setProperty("ovHasIcon", !icon.isNull());

    m_fileTypeLabel->setText(typeNameForFile(path));
    m_fileNameLabel->setText(item.name());
    m_fileNameLabel->setToolTip(item.name());

    // Only direct children are deleted, because each takes its own children with it; a recursive
    // search would list those too and delete them twice. The two lists are cleared at once, as
    // updateCell walks them.
    qDeleteAll(m_fileStackView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_attributeLabels.clear();
    m_attributeIcons.clear();
    addAttributeRow(QStringLiteral("creationDateIcon"), transferCellDateText(item.creationDate()), OVLocalizedString("Created: %@"));
    addAttributeRow(QStringLiteral("detailModifiedIconAlt"), transferCellDateText(item.modificationDate()),
                    OVLocalizedString("Modified: %@"));
    addAttributeRow(QStringLiteral("fileSizeIcon"), humanReadableSize(item.size()), OVLocalizedString("Size: %@"));
    // Has to come last: the attribute labels are new and have no theme colours yet.
    updateCell();
}

void TransferViewCell::addAttributeRow(const QString &iconName, const QString &text, const QString &fallbackFormat)
{
    const QIcon icon = OVUIUtilities::iconImageWithName(iconName);
    QString shown = text;
    // Without an icon the line needs words to say what it shows, so "1 KB" becomes "Size: 1 KB".
    // The format is copied first because replace changes its string in place.
    if (icon.isNull())
        shown = QString(fallbackFormat).replace(QStringLiteral("%@"), text);
    if (shown.isEmpty())
        return;
    auto *imageView = new QLabel;
    imageView->setFixedSize(14, 14);
    imageView->setScaledContents(true);
    auto *label = new QLabel;
    QWidget *row = OVUIUtilities::stackViewStyleForTableViewCellWithIcon(icon, shown, imageView, label);
    row->setParent(m_fileStackView);
    m_fileStackLayout->addWidget(row);
    // Changing a widget's parent hides it, so a line added to a row already on screen has to be
    // shown explicitly.
    row->show();
    m_attributeLabels.append(label);
    m_attributeIcons.append(imageView);
}

QStringList TransferViewCell::attributeTexts() const
{
    QStringList texts;
    for (QLabel *label : m_attributeLabels)
        texts.append(label->text());
    return texts;
}

void TransferViewCell::updateCell()
{
    // The base class goes first, so the theme's settings for this row's own labels are applied on
    // top. Without a theme the base look stays.
    OVTableViewCell::updateCell();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeLabel(m_fileNameLabel);
    theme->customizeLabel(m_fileTypeLabel);
    theme->customizeUIImageView(m_iconImage);
    for (QLabel *label : std::as_const(m_attributeLabels))
        theme->customizeLabel(label);
    for (QLabel *icon : std::as_const(m_attributeIcons))
        theme->customizeUIImageView(icon);
}
