/*
 * Turns the document counts of the store, together with a snapshot of the synchronisation and the
 * indexer, into the rows of a home widget. The constructor ties the signals of both, and the login
 * and logout notifications, to reloadTableData. calculateWidgetRowsWithCompletion copies the live
 * values into an Inputs and hands the work to calculateRowsInPrivateContext, which supplies the
 * context for the counts. widgetRowsFor is static and works from that context and the Inputs
 * alone, so it reads no member of the widget.
 */
#include "documentation/screens/OVDocumentWidgetViewController.h"

#include "core/OVLocalized.h"
#include "documentation/OVModuleDocumentation.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/CoreDataHelper.h"
#include "module/OVModuleIndexer.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "ui/OVUIUtilities.h"

namespace {

// A negative count shows as 0. The clamp has to come before the cast to unsigned, or -1 would
// print as 18446744073709551615.
OVWidgetRow documentWidgetRow(qint64 count, const char *caption)
{
    return OVWidgetRow(QString::number(quint64(std::max<qint64>(count, 0))), OVLocalizedString(caption));
}

}

OVDocumentWidgetViewController::OVDocumentWidgetViewController(OVModuleDocumentation *moduleDocumentation, QWidget *parent)
    : OVWidgetTableViewController(parent), m_moduleDocumentation(moduleDocumentation)
{
    setObjectName(QStringLiteral("OVDocumentWidgetViewController"));
    setSortID(1);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_documentation_30px_09pt")));
    // Without a module the widget still gets its login and logout observers, and the module's
    // figures keep the defaults of Inputs.
    if (moduleDocumentation) {
        // Direct: the values change on the synchronisation's threads; reloadTableData hops.
        if (OVSynchronizeModule *module = moduleDocumentation->synchronizeModule()) {
            connect(module, &OVSynchronizeModule::syncStateChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
            connect(module, &OVSynchronizeModule::progressChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
        }
        if (OVModuleIndexer *indexer = moduleDocumentation->moduleIndexer()) {
            connect(indexer, &OVModuleIndexer::indexProgressChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
            connect(indexer, &OVModuleIndexer::indexStateChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
        }
    }
    for (const QString &name : {OVSessionCredentials::userDidLoginNotification(), OVSessionCredentials::userDidLogoutNotification()})
        OVNotificationCenter::defaultCenter()->addObserver(this, name,
                                                           [this](const OVNotification &) { reloadTableData(); });
}

OVDocumentWidgetViewController::~OVDocumentWidgetViewController()
{
    // The callbacks hold a bare pointer to this widget, so they have to be unregistered before it
    // goes.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVDocumentWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    Inputs inputs;
    // The module is held by a QPointer, which turns null when the module is destroyed; the rows
    // then fall back on the defaults.
    if (m_moduleDocumentation) {
        if (OVSynchronizeDocuments *synchronize = m_moduleDocumentation->synchronizeDocuments()) {
            inputs.uiDocumentsFinished = synchronize->uiDocumentsFinished();
            inputs.downloadErrors = synchronize->downloadErrors().size();
        }
        if (OVModuleIndexer *indexer = m_moduleDocumentation->moduleIndexer())
            inputs.indexState = indexer->indexState();
    }
    inputs.showIndexedDocumentsInfo = OVPreferences::sharedInstance()->showIndexedDocumentsInfo();
    inputs.errorColor = themeColor("errorColor");
    // The inputs are captured by value: the local is gone once this method returns, and the copy
    // keeps all rows on the same reading while the synchronisation moves on.
    calculateRowsInPrivateContext([inputs](OVManagedObjectContext *context) { return widgetRowsFor(context, inputs); },
                                  std::move(completion));
}

QList<OVWidgetRow> OVDocumentWidgetViewController::widgetRowsFor(OVManagedObjectContext *context, const Inputs &inputs)
{
    // Every figure is taken before the first row is built.
    const qint64 released = CoreDataHelper::countDocumentsReleased(context);
    const qint64 downloaded = CoreDataHelper::countDocumentsDownloaded(context);
    const qint64 missing = CoreDataHelper::countDocumentsMissing(context);
    const qint64 wifiOnly = CoreDataHelper::countMissingDocumentsWiFiOnly(context);
    // The indexed count is queried only when its row will be shown.
    const qint64 indexed = inputs.showIndexedDocumentsInfo ? CoreDataHelper::countDocumentsIndexed(true, context) : 0;

    QList<OVWidgetRow> rows;
    rows << documentWidgetRow(released, "Documents released");
    rows << documentWidgetRow(downloaded, "Documents in Library");
    rows << documentWidgetRow(missing, "Documents missing");
    rows << documentWidgetRow(qint64(inputs.uiDocumentsFinished), "Updated Documents");
    // Unlike the four rows above, which appear even with a 0, this row and the error row need a
    // count of at least 1.
    if (wifiOnly >= 1)
        rows << documentWidgetRow(wifiOnly, "WIFI only Documents");
    if (inputs.downloadErrors >= 1) {
        OVWidgetRow errors = documentWidgetRow(inputs.downloadErrors, "Download Errors");
        errors.setTextColor(inputs.errorColor);
        rows << errors;
    }
    if (inputs.showIndexedDocumentsInfo) {
        OVWidgetRow row = documentWidgetRow(indexed, "Indexed Documents");
        // The spinner takes precedence over the colour: 80 indexed of 100 downloaded shows a
        // spinner while indexing runs and turns orange once it stops, and 100 of 100 stays plain.
        if (inputs.indexState == OVModuleIndexer::Indexing)
            row.setActivityIndicatorVisible(true);
        else if (indexed != downloaded)
            row.setTextColor(QColor(255, 128, 0));
        rows << row;
    }
    return rows;
}
