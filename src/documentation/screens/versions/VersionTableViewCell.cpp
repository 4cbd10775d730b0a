/*
 * Lays out one version as a bold info text over a two-column grid of prompt and value pairs, and
 * refills it for each version given. The constructor builds every line once through addLine(),
 * which files the line's box and value label under a string key. setVersion() then works only
 * through those keys: it sets text and visibility with setLine(), dims the boxes and applies the
 * current theme. textOf(), isLineShown() and opacityOf() read the same widgets back, so they
 * report what the row holds and not what the version says now.
 */
#include "documentation/screens/versions/VersionTableViewCell.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// An invalid date gives an empty string, which setVersion() relies on to hide the modified line
// and to write "never" for the downloaded one.
QString versionRowDate(const QDateTime &date)
{
    return date.isValid() ? OVDateFormatter::utcDateTimeFormatter().format(date) : QString();
}

// The opacity is also kept as the property "ovAlpha", because opacityOf() reads it from there. The
// widget owns its effect and deletes the old one when another or null is set, so repeated calls
// pile nothing up. Full opacity removes the effect altogether, which spares the widget the
// offscreen drawing an effect needs.
void versionRowAlpha(QWidget *view, qreal alpha)
{
    view->setProperty("ovAlpha", alpha);
    if (qFuzzyCompare(alpha, 1.0)) {
        view->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(alpha);
    view->setGraphicsEffect(effect);
}

// A value that was never set is told apart from false: it reads "-", or "NO" when noValueIsNo is
// given. The exportable line uses the first form, the searchable line the second.
QString versionRowFlag(const QVariant &value, bool noValueIsNo)
{
    if (!value.isValid() || value.isNull())
        return noValueIsNo ? QStringLiteral("NO") : QStringLiteral("-");
    return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

VersionTableViewCell::VersionTableViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("VersionTableViewCell"));
    setMinimumHeight(88);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_infoText = new QLabel;
    m_infoText->setObjectName(QStringLiteral("versionInfoTextView"));
    m_infoText->setWordWrap(true);
    QFont bold = m_infoText->font();
    bold.setBold(true);
    m_infoText->setFont(bold);
    column->addWidget(m_infoText);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    // The order here is the order on screen, and the first strings are the keys that setVersion()
    // and the readers must spell the same way.
    const QList<QPair<QString, QString>> lines = {
        {QStringLiteral("modified"), OVLocalizedString("Modified:")},     {QStringLiteral("downloaded"), OVLocalizedString("Downloaded:")},
        {QStringLiteral("confirmed"), OVLocalizedString("Confirmed:")},   {QStringLiteral("expiration"), OVLocalizedString("Expires:")},
        {QStringLiteral("revision"), OVLocalizedString("Revision:")},     {QStringLiteral("validity"), OVLocalizedString("Valid from:")},
        {QStringLiteral("exportable"), OVLocalizedString("Exportable:")}, {QStringLiteral("size"), OVLocalizedString("Size:")},
        {QStringLiteral("indexed"), OVLocalizedString("Indexed:")},       {QStringLiteral("searchable"), OVLocalizedString("Searchable:")},
    };
    // Fills the grid row by row, two lines to a row: "validity" has index 5, so it lands in row 5
    // / 2 = 2, column 5 % 2 = 1.
    for (int i = 0; i < lines.size(); ++i)
        grid->addWidget(addLine(lines.at(i).first, lines.at(i).second), i / 2, i % 2);
    column->addLayout(grid);
    // The row's own lines take the whole row.
    for (QWidget *base : std::initializer_list<QWidget *>{imageView(), textLabel(), detailTextLabel()})
        base->hide();
    contentLayout()->insertLayout(0, column, 1);
}

// The object names derive from the key: "size" gives "sizeStackView" for the box and "sizeLabel"
// for the value. The box has no parent yet; it gets one when the layout it is added to becomes
// part of the cell's layout.
QWidget *VersionTableViewCell::addLine(const QString &line, const QString &prompt)
{
    auto *box = new QWidget;
    box->setObjectName(line + QStringLiteral("StackView"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *promptLabel = new QLabel(prompt, box);
    auto *value = new QLabel(box);
    value->setObjectName(line + QStringLiteral("Label"));
    row->addWidget(promptLabel);
    row->addWidget(value, 1);
    m_lines.insert(line, box);
    m_values.insert(line, value);
    return box;
}

// A key that addLine() never filed is ignored without a sign, so a misspelt one leaves its line
// unchanged.
void VersionTableViewCell::setLine(const QString &line, const QString &text, bool shown)
{
    if (QLabel *value = m_values.value(line))
        value->setText(text);
    if (QWidget *box = m_lines.value(line))
        box->setVisible(shown);
}

// Null is accepted and clears the row: the optional lines hide, and the others fall back to
// "never", "-" or "NO".
void VersionTableViewCell::setVersion(DocumentVersion *version)
{
    m_version = version;
    Document *document = version ? version->document() : nullptr;
    m_infoText->setText(version ? version->versionInfoText() : QString());
    const QString modified = version ? versionRowDate(version->modifiedDate()) : QString();
    setLine(QStringLiteral("modified"), modified, !modified.isEmpty());
    const QString downloaded = version ? versionRowDate(version->lastSyncDate()) : QString();
    setLine(QStringLiteral("downloaded"), downloaded.isEmpty() ? OVLocalizedString("never") : downloaded, true);
    QString confirmed;
    bool confirmationShown = false;
    // confirmationDate() wins over localConfirmationDate(). With only the local date set, the line
    // reads "pending" while confirmationPending() is true and shows that date otherwise; with
    // neither, it is hidden.
    if (version && version->confirmationDate().isValid()) {
        confirmed = versionRowDate(version->confirmationDate());
        confirmationShown = true;
    } else if (version && version->localConfirmationDate().isValid()) {
        confirmed = version->confirmationPending().toBool() ? OVLocalizedString("pending") : versionRowDate(version->localConfirmationDate());
        confirmationShown = true;
    }
    setLine(QStringLiteral("confirmed"), confirmed, confirmationShown);
    const bool expires = version && version->expirationDate().isValid();
    setLine(QStringLiteral("expiration"), expires ? versionRowDate(version->expirationDate()) : QString(), expires);
    setLine(QStringLiteral("revision"), version ? version->revisionNumber() : QString(), version && version->showRevisionNumber());
    // Every version sets its validity line, shown or not, so a reused row keeps none of another's.
    const bool valid = version && version->validityDate().isValid();
    setLine(QStringLiteral("validity"), valid ? versionRowDate(version->validityDate()) : QString(), valid);
    setLine(QStringLiteral("exportable"), versionRowFlag(document ? document->isExportable() : QVariant(), false), true);
    const QVariant size = version ? version->fileSize() : QVariant();
    // An unset size shows "-", while a stored size of 0 is still formatted as a size.
    setLine(QStringLiteral("size"), size.isValid() && !size.isNull() ? OVUtilities::humanReadableSize(size.toLongLong()) : QStringLiteral("-"), true);
    setLine(QStringLiteral("indexed"), version && version->isIndexed() ? QStringLiteral("YES") : QStringLiteral("NO"), true);
    setLine(QStringLiteral("searchable"), versionRowFlag(document ? document->isSearchable() : QVariant(), true), true);

    // An unset isDownloaded() converts to false, so such a version is dimmed like one known to be
    // absent.
    const qreal alpha = version && version->isDownloaded().toBool() ? 1.0 : 0.5;
    versionRowAlpha(m_infoText, alpha);
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        // The expiry box never gets an effect or the "ovAlpha" property, so opacityOf() reports
        // 1.0 for it.
        if (it.key() != QLatin1String("expiration"))
            versionRowAlpha(it.value(), alpha);
    }
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeLabel(m_infoText);
        // Prompt labels are not kept in any member, so both labels of a line are found through its
        // box.
        for (QWidget *box : std::as_const(m_lines))
            for (QLabel *label : box->findChildren<QLabel *>())
                theme->customizeLabel(label);
    }
    updateCell();
}

OVManagedObject *VersionTableViewCell::cellEntityObject() const { return m_version; }

QString VersionTableViewCell::textOf(const QString &line) const
{
    QLabel *value = m_values.value(line);
    return value ? value->text() : QString();
}

// isHidden() tells whether the line itself was hidden. isVisible() would also be false for a shown
// line while the cell or its window is not on screen.
bool VersionTableViewCell::isLineShown(const QString &line) const
{
    QWidget *box = m_lines.value(line);
    return box && !box->isHidden();
}

// "info" is accepted here in addition to the line keys, since the info text is not in m_lines. An
// unknown key gives 1.0.
qreal VersionTableViewCell::opacityOf(const QString &line) const
{
    QWidget *box = line == QLatin1String("info") ? static_cast<QWidget *>(m_infoText) : m_lines.value(line);
    const QVariant alpha = box ? box->property("ovAlpha") : QVariant();
    return alpha.isValid() ? alpha.toReal() : 1.0;
}
