/*
 * Builds one row of the applications list and fills it from a catalogue entry. The constructor
 * creates the labels once and nests them in layouts; setDeploymentItem then rewrites their texts
 * and small icons each time the row is given an entry, so one cell can serve many entries in turn.
 * The large icon on the left is created here but left for the caller to fill through imgIcon(),
 * because choosing it needs the server's icon name and the entry's section. Images are looked up
 * by name through resourceImage, which the list's screen uses too.
 */
#include "applications/screens/ApplicationViewCell.h"

#include "core/OVBundle.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "model/DeploymentItem.h"
#include "platform/icu/OVICUDateFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

ApplicationViewCell::ApplicationViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    auto makeLabel = [this](const char *name, QWidget *host) { return addRowLabel(name, host); };
    // An image is a label of fixed square size that scales its pixmap, so a source picture of
    // another size cannot stretch the row.
    auto makeImage = [&](const char *name, int side, QWidget *host) {
        QLabel *image = makeLabel(name, host);
        image->setFixedSize(side, side);
        image->setScaledContents(true);
        return image;
    };
    m_imgIcon = makeImage("imgIcon", 48, nullptr);
    m_lbliPadTitle = makeLabel("lbliPadTitle", nullptr);
    QFont bold = m_lbliPadTitle->font();
    bold.setBold(true);
    m_lbliPadTitle->setFont(bold);
    m_revisionImageView = makeImage("revisionImageView", 16, nullptr);
    m_lblRevisionNo = makeLabel("lblRevisionNo", nullptr);
    m_lblBundleVersion = makeLabel("lblBundleVersion", nullptr);
    m_appCommentLabel = makeLabel("appCommentLabel", nullptr);
    m_appCommentLabel->setWordWrap(true);
    m_lbliPadAppType = makeLabel("lbliPadAppType", nullptr);
    m_installDateStackView = new QWidget(contentView());
    m_installDateStackView->setObjectName(QStringLiteral("installDateStackView"));
    // The container lies over the row's content, so clicks on it or its children must fall through
    // to the row, or tapping the date would not select the entry.
    m_installDateStackView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_installDateImageView = makeImage("installDateImageView", 16, m_installDateStackView);
    m_lblInstallDate = makeLabel("lblInstallDate", m_installDateStackView);
    auto *installRow = new QHBoxLayout(m_installDateStackView);
    installRow->setContentsMargins(0, 0, 0, 0);
    installRow->setSpacing(4);
    installRow->addWidget(m_installDateImageView);
    installRow->addWidget(m_lblInstallDate);
    m_modifiedDateImageView = makeImage("modifiedDateImageView", 16, nullptr);
    m_lblModifiedDate = makeLabel("lblModifiedDate", nullptr);

    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    titleRow->addWidget(m_lbliPadTitle);
    titleRow->addWidget(m_revisionImageView);
    titleRow->addWidget(m_lblRevisionNo);
    titleRow->addStretch(1);
    titleRow->addWidget(m_lbliPadAppType);
    auto *datesRow = new QHBoxLayout();
    datesRow->setSpacing(6);
    datesRow->addWidget(m_lblBundleVersion);
    datesRow->addSpacing(8);
    datesRow->addWidget(m_installDateStackView);
    datesRow->addSpacing(8);
    datesRow->addWidget(m_modifiedDateImageView);
    datesRow->addWidget(m_lblModifiedDate);
    datesRow->addStretch(1);
    QVBoxLayout *texts = makeTextColumn();
    texts->addLayout(titleRow);
    texts->addWidget(m_appCommentLabel);
    texts->addLayout(datesRow);
    setImageAndTexts(m_imgIcon, texts);
}

OVManagedObject *ApplicationViewCell::cellEntityObject() const
{
    return m_deploymentItem;
}

// Turns a bare name into a file path: "policy" becomes "icons/policy.png". An empty name, one with
// a slash or "..", and one with no matching file give a null pixmap, which callers test to choose
// another image.
QPixmap ApplicationViewCell::resourceImage(const QString &name)
{
    // Names come from the app's own tables; they stay inside the icons folder all the same.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return {};
    const QString path = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".png"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

void ApplicationViewCell::setDeploymentItem(DeploymentItem *item)
{
    // The pointer is stored even when null, and the method then stops, so the labels keep their
    // former texts.
    m_deploymentItem = item;
    setCellEntityObject(item);
    if (!item)
        return;
    m_lblRevisionNo->setText(QStringLiteral(" %1").arg(item->revisionNo()));
    m_revisionImageView->setPixmap(resourceImage(QStringLiteral("revisiontagIcon")));
    // An entry without a bundle version gets an empty text, not a lone "Bundle ID:" caption.
    m_lblBundleVersion->setText(item->bundleVersion().isEmpty()
                                    ? QString()
                                    : QStringLiteral("%1 %2").arg(OVLocalizedString("Bundle ID:"), item->bundleVersion()));
    m_lbliPadTitle->setText(item->iPadAppTitle());
    m_appCommentLabel->setText(item->appComment());
    // A hidden label takes no space in the column, so an entry without a comment closes the gap
    // between title and dates.
    m_appCommentLabel->setVisible(!item->appComment().isEmpty());
    m_lbliPadAppType->setText(item->iPadAppType());
    OVICUDateFormat &dates = OVDateFormatter::utcDateTimeFormatter();
    const QString installed = dates.format(item->installDate());
    m_lblInstallDate->setText(installed);
    if (!installed.isEmpty())
        m_installDateImageView->setPixmap(resourceImage(QStringLiteral("detailDownloadedIcon")));
    // Visibility is set in both cases because a reused cell may still show the icon of an entry
    // that had a date.
    m_installDateImageView->setVisible(!installed.isEmpty());
    const QString modified = dates.format(item->modified());
    m_lblModifiedDate->setText(modified);
    m_modifiedDateImageView->setPixmap(modified.isEmpty() ? QPixmap() : resourceImage(QStringLiteral("detailModifiedIcon")));
    m_modifiedDateImageView->setVisible(!modified.isEmpty());
    // Runs on each fill, so reloading the table is enough to bring the rows to a new theme's text
    // colour.
    paintInDocumentTextColor({m_lblRevisionNo, m_lblBundleVersion, m_lbliPadTitle, m_appCommentLabel, m_lbliPadAppType, m_lblInstallDate,
                              m_lblModifiedDate});
}
