/*
 * Shows one eForm record as a table row and keeps its texts, dimming and touch handling in step
 * with that record. Setting the record leads to updateCell, which fills the name and remark, sets
 * the transparency, and then lets the attribute names from the preferences fill and show the
 * information labels. Theme colours take a separate path: painting notices that the current theme
 * is not the applied one and queues a colouring pass. The record is held as a plain pointer, so it
 * must stay alive while the cell shows it.
 */
#include "eforms/screens/EReportViewCell.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "eforms/record/EReportState.h"
#include "eforms/record/OVEFormsManager.h"
#include "model/EReport.h"
#include "platform/foundation/OVDispatch.h"
#include "preferences/OVPreferences.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Dynamic property that keeps the alpha on the view itself, so alphaOf can read it back without
// looking at the graphics effect.
const char *const eReportCellAlphaProperty = "ovAlpha";
}

EReportViewCell::EReportViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    auto makeLabel = [this](const char *name) { return addRowLabel(name); };
    m_iconImage = makeLabel("iconImage");
    m_iconImage->setFixedSize(32, 32);
    m_iconImage->setScaledContents(true);
    // The name and the remark keep to their lines, a longer one ending in an ellipsis: every row
    // is as high as the others.
    m_displayNameLabel = addOneLineRowLabel("displayNameLabel");
    QFont bold = m_displayNameLabel->font();
    bold.setBold(true);
    m_displayNameLabel->setFont(bold);
    m_userRemarkLabel = addOneLineRowLabel("userRemarkLabel");
    m_submittedDateLabel = makeLabel("submittedDateLabel");
    m_serverPathLabel = makeLabel("serverPathLabel");
    m_fileSizeLabel = makeLabel("fileSizeLabel");
    m_badgeNewIcon = makeLabel("badgeNewIcon");
    m_badgeNewIcon->setFixedSize(12, 12);
    m_badgeNewIcon->hide();
    // As laid out: the server file and the size start hidden, the date shows.
    m_serverPathLabel->hide();
    m_fileSizeLabel->hide();

    auto *texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(m_displayNameLabel);
    texts->addWidget(m_userRemarkLabel);
    auto *infos = new QHBoxLayout();
    infos->setSpacing(12);
    infos->addWidget(m_submittedDateLabel);
    infos->addWidget(m_serverPathLabel);
    infos->addWidget(m_fileSizeLabel);
    // The stretch takes the spare width, which keeps the information labels together at the
    // leading edge.
    infos->addStretch(1);
    texts->addLayout(infos);
    setImageAndTexts(m_iconImage, texts);
    // The badge stands right after the texts, where the base's hidden labels begin.
    contentLayout()->insertWidget(contentLayout()->indexOf(textLabel()), m_badgeNewIcon);
}

// Builds a throwaway cell and measures its real labels, so the height follows the fonts the
// constructor sets, the bold name included. The date label stands for the whole information line,
// because the three information labels share one row. Each call creates widgets, so a caller with
// many rows does better to keep the result.
int EReportViewCell::rowHeight()
{
    EReportViewCell prototype;
    return prototype.heightWithOneLineIn({prototype.m_displayNameLabel, prototype.m_userRemarkLabel, prototype.m_submittedDateLabel});
}

void EReportViewCell::setEReport(EReport *report)
{
    if (m_eReport != report) {
        m_eReport = report;
        setCellEntityObject(report);
    }
    // Runs for an unchanged pointer too, since the fields of the same record may have changed
    // since the last fill.
    updateCell();
}

OVManagedObject *EReportViewCell::cellEntityObject() const
{
    return m_eReport;
}

// The labels that are dimmed, repainted and themed together. The icon is handled apart because its
// alpha can differ from theirs; the badge is not in the list either.
QList<QLabel *> EReportViewCell::labels() const
{
    return {m_displayNameLabel, m_serverPathLabel, m_submittedDateLabel, m_fileSizeLabel, m_userRemarkLabel};
}

double EReportViewCell::alphaOf(const QWidget *view)
{
    const QVariant value = view ? view->property(eReportCellAlphaProperty) : QVariant();
    return value.isValid() ? value.toDouble() : 1.0;
}

void EReportViewCell::setAlpha(QWidget *view, double alpha)
{
    view->setProperty(eReportCellAlphaProperty, alpha);
    if (alpha >= 1.0) {
        // Passing null removes the effect and Qt deletes it, so an opaque view is painted directly
        // again.
        view->setGraphicsEffect(nullptr);
        return;
    }
    // An effect from an earlier call is reused; a new one becomes the widget's property once it is
    // set.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

void EReportViewCell::updateCell()
{
    OVTableViewCell::updateCell();
    m_displayNameLabel->setText(m_eReport ? m_eReport->displayName() : QString());
    m_userRemarkLabel->setText(m_eReport ? m_eReport->userRemark() : QString());

    const bool downloaded = m_eReport && m_eReport->isDownloaded();
    const bool trashed = EReportState::stateWithEReport(m_eReport).isTrash();
    // A downloaded form outside the trash gets 1.0 throughout. A downloaded form in the trash gets
    // 0.5 here, and the branch below puts its labels back to 1.0, so just the icon stays dimmed.
    // Without a download, icon and labels all end at 0.5.
    const double alpha = trashed || !downloaded ? 0.5 : 1.0;
    setAlpha(m_iconImage, alpha);
    for (QLabel *label : labels())
        setAlpha(label, alpha);
    m_selectable = downloaded;
    // With this attribute Qt delivers mouse events as if the cell were not there. It has to be
    // cleared again for a downloaded form, because the same cell may have shown another record
    // before.
    setAttribute(Qt::WA_TransparentForMouseEvents, !downloaded);
    if (downloaded) {
        for (QLabel *label : labels())
            setAlpha(label, 1.0);
    } else {
        setAlpha(m_iconImage, 0.5);
        for (QLabel *label : labels())
            setAlpha(label, 0.5);
    }

    m_iconImage->update();
    for (QLabel *label : labels())
        label->update();
    configureCellAttributes();
    // A line with nothing to say takes no room: a template's name stands in the middle of its row.
    m_userRemarkLabel->setVisible(!m_userRemarkLabel->text().isEmpty());
    // Has to follow configureCellAttributes, which makes the date label visible even when its text
    // came out empty.
    if (m_submittedDateLabel->text().isEmpty())
        m_submittedDateLabel->hide();
    update();
}

void EReportViewCell::configureCellAttributes()
{
    for (const QVariant &name : OVPreferences::sharedInstance()->eformsCellFileInfos())
        setFileForAttribute(name.toString());
}

// Fills and shows the label that belongs to one attribute name. An unknown name leaves label null
// and changes nothing.
void EReportViewCell::setFileForAttribute(const QString &attribute)
{
    QLabel *label = nullptr;
    if (attribute == QLatin1String("submittedDate")) {
        label = m_submittedDateLabel;
        label->setText(getSubmittedDate());
    } else if (attribute == QLatin1String("serverPath")) {
        label = m_serverPathLabel;
        label->setText(QStringLiteral("%1: %2").arg(OVLocalizedString("file"), m_eReport ? m_eReport->serverPath() : QString()));
    } else if (attribute == QLatin1String("fileSize")) {
        label = m_fileSizeLabel;
        qint64 size = 0;
        if (m_eReport)
            size = m_eReport->isDownloaded() ? qint64(m_eReport->realFileSize()) : m_eReport->fileSize().toLongLong();
        label->setText(QStringLiteral("%1: %2").arg(OVLocalizedString("size"), OVUtilities::humanReadableSize(size)));
    }
    if (label)
        label->setVisible(true);
}

OVICUDateFormat &EReportViewCell::dateFormatter()
{
    return OVDateFormatter::utcDateTimeFormatter();
}

// Picks the word by the position of the record's state in EReportState::stateList(), ignoring
// case. A state equal to entry 2 gives "Submitted: " and the formatted date.
QString EReportViewCell::getSubmittedDate()
{
    const QDateTime date = m_eReport ? m_eReport->submittedDate() : QDateTime();
    // A missing record also arrives here as an invalid date, so m_eReport is not null below this
    // check.
    if (!date.isValid()) {
        m_submittedDateLabel->setText(QString());
        return {};
    }
    // Runs parallel to stateList(): the order must match, and that list must not grow beyond these
    // words, since its index is used here unchecked.
    static const char *const words[] = {"Updated", "Saved", "Submitted", "Sent", "Received", "Trashed"};
    const QString state = m_eReport->state();
    for (qsizetype index = 0; index < EReportState::stateList().size(); ++index) {
        if (EReportState::stateList().at(index).compare(state, Qt::CaseInsensitive) == 0)
            return QStringLiteral("%1: %2").arg(OVLocalizedString(words[index]), dateFormatter().format(date));
    }
    // A state that is not in the list yields no text even with a valid date, and updateCell then
    // hides the label.
    return QStringLiteral("");
}

void EReportViewCell::updateColorScheme()
{
    // Repeated calls before the queued block runs collapse into one, so several paint events cost
    // one colouring pass.
    if (m_colorUpdateQueued)
        return;
    m_colorUpdateQueued = true;
    // The cell may be destroyed before the block runs; the guarded pointer turns null then.
    QPointer<EReportViewCell> guard(this);
    OVDispatch::async([guard] {
        if (!guard)
            return;
        // Cleared before the theme check, so a run that finds no theme does not block later
        // requests.
        guard->m_colorUpdateQueued = false;
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        if (!theme)
            return;
        for (QLabel *label : guard->labels())
            theme->customizeLabel(label);
        // The theme's font keeps the name's weight.
        QFont bold = guard->m_displayNameLabel->font();
        bold.setBold(true);
        guard->m_displayNameLabel->setFont(bold);
        theme->customizeUIImageView(guard->m_iconImage);
        theme->customizeTableViewCell(guard);
        // The eForms lists are document lists: the cell carries their background.
        guard->setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentBackgroundColor")));
        guard->m_appliedTheme = theme;
    });
}

void EReportViewCell::paintEvent(QPaintEvent *event)
{
    // Only a theme not yet applied is queued: applying one repaints the cell.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // m_appliedTheme is a guarded pointer and becomes null when its theme is destroyed, so a new
    // theme at the same address still counts as not applied.
    if (theme && m_appliedTheme != theme)
        updateColorScheme();
    OVTableViewCell::paintEvent(event);
}
