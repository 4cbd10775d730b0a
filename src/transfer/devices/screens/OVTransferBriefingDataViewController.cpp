/*
 * Lets the user pick a source briefing, copies its data into the target and then opens a
 * validation page from the target's temporary folder. A pick stores the source and rebuilds the
 * bar, which enables Transfer. doneAction runs the transfer, saves, and either closes with an
 * alert or pushes the page. When the page has loaded, handOverValidationTable sends it a script
 * with the ARINC topic map and the validation table. The target must be set before the list is
 * first fetched, because the predicate reads its package hash.
 */
#include "transfer/devices/screens/OVTransferBriefingDataViewController.h"

#include "briefings/OVBriefingValidation.h"
#include "briefings/model/BriefingDataTransfer.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/web/OVWebView.h"
#include "transfer/devices/screens/OVTransferBriefingDataWebFormController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>

OVTransferBriefingDataViewController::OVTransferBriefingDataViewController(QWidget *parent)
    : OVSelectBriefingTableViewController(parent)
{
    setObjectName(QStringLiteral("OVTransferBriefingDataViewController"));
}

QString OVTransferBriefingDataViewController::titleText() const
{
    return OVLocalizedString("Select source OFP");
}

void OVTransferBriefingDataViewController::setupNavigationItems()
{
    m_doneButton = new QToolButton;
    m_doneButton->setObjectName(QStringLiteral("transferButton"));
    m_doneButton->setText(OVLocalizedString("Transfer"));
    m_doneButton->setAutoRaise(true);
    // Needs both a selected row and a source that still exists. It is worked out only when the bar
    // is built, so didSelectRow builds the bar again after each pick.
    m_doneButton->setEnabled(tableView() && selectedRow() >= 0 && sourceBriefing());
    connect(m_doneButton, &QToolButton::clicked, this, &OVTransferBriefingDataViewController::doneAction);
    m_cancelButton = new QToolButton;
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(OVLocalizedString("Cancel"));
    m_cancelButton->setAutoRaise(true);
    connect(m_cancelButton, &QToolButton::clicked, this, &OVTransferBriefingDataViewController::cancelAction);
    setBarButtons({m_cancelButton}, {m_doneButton});
}

OVPredicate OVTransferBriefingDataViewController::fetchedResultsPredicate() const
{
    const OVPredicate base = OVSelectBriefingTableViewController::fetchedResultsPredicate();
    // A target without a package hash is left out of the list by its own identity.
    const Briefing *target = targetBriefing();
    if (!target || target->packageHash().isEmpty())
        return base;
    // Drops each briefing with the target's package hash, so the target itself and any other entry
    // of the same package are not offered.
    return OVPredicate::andPredicate(
        {base, OVPredicate::notPredicate(OVPredicate::predicateWithFormat(QStringLiteral("packageHash == %@"), {target->packageHash()}))});
}

void OVTransferBriefingDataViewController::configureUpdateCell(QListWidgetItem *cell, int row)
{
    OVSelectBriefingTableViewController::configureUpdateCell(cell, row);
    // A target that is still listed, as it is when it has no package hash, is shown disabled and
    // cannot be picked.
    if (briefingAtRow(row) == targetBriefing())
        cell->setFlags(Qt::NoItemFlags);
}

void OVTransferBriefingDataViewController::didSelectRow(int section, int row)
{
    if (section != 1)
        return;
    Briefing *picked = briefingAtRow(row);
    // Picking the target clears an earlier source, which also turns Transfer off when the bar is
    // rebuilt.
    setSourceBriefing(picked == targetBriefing() ? nullptr : picked);
    setupNavigationItems();
}

Briefing *OVTransferBriefingDataViewController::sourceBriefing() const
{
    return m_sourceBriefing.get();
}

Briefing *OVTransferBriefingDataViewController::targetBriefing() const
{
    return m_targetBriefing.get();
}

void OVTransferBriefingDataViewController::setSourceBriefing(Briefing *briefing)
{
    m_sourceBriefing = OVStoredObjectRef<Briefing>(briefing);
}

void OVTransferBriefingDataViewController::setTargetBriefing(Briefing *briefing)
{
    m_targetBriefing = OVStoredObjectRef<Briefing>(briefing);
}

void OVTransferBriefingDataViewController::cancelAction()
{
    dismissAnimated();
}

void OVTransferBriefingDataViewController::doneAction()
{
    // Disabled before the work starts, so a second click cannot start the transfer again.
    m_doneButton->setEnabled(false);
    Briefing *source = sourceBriefing();
    Briefing *target = targetBriefing();
    // Both are held as stored references and can have become null since the pick.
    if (!source || !target)
        return;
    // Both folders are brought up to date before the transfer. The page and the validation table
    // are later read from the target's folder.
    OVBriefingUtilities::updateTemporaryFolderForBriefing(source);
    OVBriefingUtilities::updateTemporaryFolderForBriefing(target);
    OVError error;
    BriefingDataTransfer::transferDataFromBriefing(source, target, &error);
    // Saves before the error is looked at, so whatever the transfer changed up to a failure is
    // saved too.
    OVPersistency::sharedPersistency()->saveContext();
    if (!error.domain().isEmpty()) {
        dismissAnimated();
        // Waits for the next pass of the event loop, after the sheet has been told to close. With
        // qApp as context and the error copied, the alert does not depend on this screen still
        // existing.
        QTimer::singleShot(0, qApp, [error] { OVUIUtilities::showAlertWithTitle(error.title(), error.text()); });
        return;
    }
    OVNavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *page = new OVTransferBriefingDataWebFormController;
    m_webFormViewController = page;
    page->setUrl(QUrl::fromLocalFile(QDir(BriefingPackage::temporaryFolderPath(target)).filePath(QStringLiteral("updateBriefingValidation.html"))));
    // The page's callbacks can arrive after this screen is gone, so they hold a weak pointer and
    // check it.
    QPointer<OVTransferBriefingDataViewController> self(this);
    // Set before loadViewIfNeeded, so the end of the load is not missed. The block ignores its
    // argument, so the table is handed over whatever the load reports.
    page->setLoadCompletionBlock([self](std::optional<QString>) {
        if (self)
            self->handOverValidationTable();
    });
    page->setDismissHandler([self] {
        if (self)
            self->dismissAnimated();
    });
    page->setWindowTitle(OVLocalizedString("Validation"));
    navigation->pushViewController(page, true);
    page->loadViewIfNeeded();
}

QString OVTransferBriefingDataViewController::arincDocumentMapJSON()
{
    // Maps topic name to file for the documents of the whole context, not just the target's. The
    // last document of a topic decides: "A" with a file and then "A" with a null file leaves no
    // entry for "A".
    QJsonObject map;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (BriefingDocument *document : CoreDataHelper::allBriefingDocumentsInManagedObjectContext(context)) {
        ArincDocument *arinc = document->arincDocument();
        // Documents without an ARINC document or a topic name have no place in the map.
        if (!arinc || !arinc->topic() || arinc->topic()->name().isEmpty())
            continue;
        const QString topic = arinc->topic()->name();
        if (arinc->file().isNull())
            map.remove(topic);
        else
            map.insert(topic, arinc->file());
    }
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

std::optional<QString> OVTransferBriefingDataViewController::validationTableScript(Briefing *target)
{
    if (!target)
        return std::nullopt;
    const std::unique_ptr<OVBriefingValidation> validation = OVBriefingValidation::validationtWithBriefing(target);
    const std::optional<QString> tableName = validation ? validation->validationDataTableFileTemplate() : std::nullopt;
    // Only a plain file name is accepted; "sub/table" is refused for its separator. A missing or
    // empty name ends here without a warning, and the logged name is cut to 200 characters.
    if (!tableName || tableName->isEmpty() || tableName->contains(QLatin1Char('/')) || tableName->contains(QLatin1Char('\\'))) {
        if (tableName && !tableName->isEmpty())
            OVLog::warning(QStringLiteral("Validation data table refused: %1").arg(tableName->left(200)));
        return std::nullopt;
    }
    OVError error;
    const QString path = OVSafePath::resolveUnder(BriefingPackage::temporaryFolderPath(target), *tableName, &error);
    QFile file(path);
    // An empty path means that the name could not be resolved under the target's folder.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString table = utf8.decode(file.readAll());
    // Meaningful only after the decoded data has been turned into a QString above. Invalid UTF-8
    // rejects the whole table, so no replacement characters reach the page.
    if (utf8.hasError())
        return std::nullopt;
    const QString map = arincDocumentMapJSON();
    // Base64 contains neither quotes nor backslashes nor line breaks, so the content cannot end
    // the script's string literals early. An empty map "{}" is passed as 'e30='.
    return QStringLiteral("updateValidationTableEx('%1','%2');")
        .arg(QString::fromLatin1(map.toUtf8().toBase64()), QString::fromLatin1(table.toUtf8().toBase64()));
}

void OVTransferBriefingDataViewController::handOverValidationTable()
{
    const std::optional<QString> script = validationTableScript(targetBriefing());
    // Without a script or a web view nothing is sent, and the page stays as it was loaded.
    if (!script || !m_webFormViewController || !m_webFormViewController->webView())
        return;
    m_webFormViewController->webView()->evaluateJavaScript(*script, [](const QVariant &) {});
}
