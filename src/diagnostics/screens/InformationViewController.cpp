/*
 * Shows a table of device, app, index and log facts with a button for maintenance actions. The
 * captions drive the table: each becomes a label pair, and its localized text is the key under
 * which refreshSystemInformation() later writes the value. The action menu works the same way, as
 * its titles are both what the user sees and what performSystemAction() compares. Index,
 * synchronization and peer store work is reached through the functions in OVDiagnosticsServices,
 * which may be unset, and callbacks from outside return to the GUI thread before they touch
 * widgets.
 */
#include "diagnostics/screens/InformationViewController.h"

#include "core/OVBundle.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "diagnostics/metadata/OVLogFileUploader.h"
#include "diagnostics/screens/OVBugReporter.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "diagnostics/screens/OVLogsViewController.h"
#include "diagnostics/screens/OVSystemFacts.h"
#include "diagnostics/screens/OVSystemFileInformationView.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/SystemFile.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVInternetReachability.h"
#include "network/OVSSID.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVAlertAction.h"
#include "ui/OVRoundedView.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Compared with OVSynchronizeModule::syncState(), so it must keep the number that module uses for
// a running synchronization.
constexpr int kInformationSyncStateSynchronizing = 2;
// Compared with the indexer's indexState() and with the state passed to the index observer; both
// must use this number for a running index.
constexpr int kInformationIndexStateIndexing = 1;

// The order here is the order of the rows. The texts must match those given to setValue() to the
// letter, including the trailing space in "Briefing synchronisation: ", or the value finds no row.
const char *const kInformationCaptions[] = {
    "Server:", "Device ID (UUID):", "Device Token:", "Device Name:", "System Version:", "WLAN-Address:", "WLAN Name:",
    "Connection Type:", "Memory Capacity:", "Memory Available:", "Bundle ID:", "Database ID:", "Build Number:",
    "Build Date:", "Index Size:", "Index Entries:", "Log Files Size:", "System Files:", "Briefing synchronisation: ",
    "Expiration Date:"};

}

InformationViewController::InformationViewController(QWidget *parent)
    : OVDiagnosticsSheet(OVLocalizedString("System Information"), parent), m_systemInfoView(new OVRoundedView(QRect(), this)),
      m_aboutTextView(new QTextBrowser(this)), m_systemActionsButton(new QPushButton(this)),
      m_indexProgressLabel(new QLabel(this)), m_uploadLogsActivityIndicatorView(new OVActivityIndicatorView(this))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("InformationViewController"));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("informationContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout(m_systemInfoView);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    // addRow() only creates the labels and records them; the loop after it places them, so the
    // index in m_rowLabels is also the grid row.
    for (const char *caption : kInformationCaptions)
        addRow(OVLocalizedString(caption));
    for (int i = 0; i < m_rowLabels.size(); ++i) {
        grid->addWidget(m_rowLabels.at(i).first, i, 0);
        grid->addWidget(m_rowLabels.at(i).second, i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(m_systemInfoView);
    auto *actions = new QHBoxLayout;
    m_systemActionsButton->setObjectName(QStringLiteral("systemActionsButton"));
    m_systemActionsButton->setMinimumHeight(40);
    m_indexProgressLabel->setObjectName(QStringLiteral("indexProgressLabel"));
    m_indexProgressLabel->hide();
    actions->addWidget(m_indexProgressLabel);
    actions->addWidget(m_systemActionsButton, 1);
    layout->addSpacing(12);
    layout->addLayout(actions);
    layout->addSpacing(12);
    m_aboutTextView->setObjectName(QStringLiteral("aboutTextView"));
    // With link opening off, a click on a link does not replace the contact text with the link's
    // target.
    m_aboutTextView->setOpenLinks(false);
    m_aboutTextView->setMinimumHeight(90);
    const QString contact = OVBundle::pathForResource(QStringLiteral("contactInformation.html"));
    QFile contactFile(contact);
    // A missing or unreadable resource, or one of 262144 bytes or more, falls back to the plain
    // sentence, so the view is not left empty.
    if (!contact.isEmpty() && contactFile.open(QIODevice::ReadOnly) && contactFile.size() < 256 * 1024)
        m_aboutTextView->setHtml(QString::fromUtf8(contactFile.readAll()));
    else
        m_aboutTextView->setPlainText(OVLocalizedString("For help with the app, contact your operator's EFB support."));
    layout->addWidget(m_aboutTextView);
    layout->addStretch(1);
    scroll->setWidget(content);
    contentLayout()->addWidget(scroll);

    connect(m_systemActionsButton, &QPushButton::clicked, this, &InformationViewController::systemActionsButtonAction);
    if (const auto &moduleByName = OVDiagnosticsServices::shared().moduleByName; OVSeams::filled(moduleByName, "OVDiagnosticsServices::moduleByName"))
        m_documentModule = moduleByName(QStringLiteral("moduleDocumentation"));
    // The state is read once here so that an index run already under way shows its label at once,
    // without waiting for the observer's next call.
    if (m_documentModule && m_documentModule->moduleIndexer())
        showIndexState(m_documentModule->moduleIndexer()->indexState());
    if (const auto &observeIndex = OVDiagnosticsServices::shared().observeIndex; OVSeams::filled(observeIndex, "OVDiagnosticsServices::observeIndex")) {
        observeIndex(
            this,
            [this](int state) {
                // Index size and entry count may have moved with any change of state, so the rows
                // are read again each time. Showing the label for a running index is left to the
                // constructor and startIndexing(); this callback only takes it away.
                refreshSystemInformation();
                if (state != kInformationIndexStateIndexing)
                    showIndexState(state);
            },
            [this](double progress) {
                // The progress is taken as a fraction and cut, not rounded: 0.426 gives 42%.
                m_indexProgressLabel->setText(QString::number(int(progress * 100)) + QLatin1Char('%'));
            });
    }
    QPointer<InformationViewController> self(this);
    m_internetReachability = std::make_unique<OVInternetReachability>([self](const auto &...) {
        // The reachability callback may come from another thread or after the sheet has closed.
        // Posting to the application object moves it to the GUI thread, where the guarded pointer
        // can be tested. The second test covers a callback that runs while the object is still
        // being built and the member is empty.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self && self->m_internetReachability)
                self->setValue(OVLocalizedString("Connection Type:"), self->m_internetReachability->stringForReachability());
        });
    });
    // This comes after the reachability object exists, because the "Connection Type:" row reads
    // from it. The theme comes last, when all the widgets it colours are in place.
    refreshSystemInformation();
    applyTheme();
}

InformationViewController::~InformationViewController()
{
    // Debug preferences do not outlast this sheet: closing it turns them off, whichever way it is
    // closed.
    OVPreferences::sharedInstance()->setDebugPreferencesEnabled(false);
}

void InformationViewController::addRow(const QString &caption)
{
    auto *captionLabel = new QLabel(caption, m_systemInfoView);
    auto *valueLabel = new QLabel(m_systemInfoView);
    // Selectable text lets a user copy values such as the device ID out of the table.
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valueLabel->setWordWrap(true);
    // The list keeps the display order and the map finds a value label by caption. Both refer to
    // the same labels, so two captions must not translate to the same text: the second would take
    // over the map entry of the first.
    m_rowLabels.append(qMakePair(captionLabel, valueLabel));
    m_values.insert(caption, valueLabel);
}

void InformationViewController::setValue(const QString &caption, const QString &value)
{
    // A caption without a row is ignored silently, so a misspelt one shows up only as a row that
    // stays empty.
    if (QLabel *label = m_values.value(caption))
        label->setText(value);
}

QList<QPair<QString, QString>> InformationViewController::rows() const
{
    QList<QPair<QString, QString>> result;
    for (const auto &row : m_rowLabels) {
        // isHidden() is true for a row that was hidden on purpose, but not for one whose sheet is
        // simply not on screen yet. The rows can therefore be read before the sheet is shown.
        if (!row.first->isHidden())
            result.append(qMakePair(row.first->text(), row.second->text()));
    }
    return result;
}

QString InformationViewController::valueForCaption(const QString &caption) const
{
    QLabel *label = m_values.value(caption);
    // An unknown caption and a row with an empty value both give an empty string.
    return label ? label->text() : QString();
}

int InformationViewController::downloadedSystemFileCount() const
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return 0;
    int count = 0;
    for (SystemFile *file : CoreDataHelper::allSystemFileInManagedObjectContext(context)) {
        // A stored record alone does not count; it needs a valid download date. With three records
        // of which two have a date, the result is 2.
        if (file->downloadedAt().isValid())
            ++count;
    }
    return count;
}

void InformationViewController::refreshSystemInformation()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // One snapshot serves all the rows below, so capacity and free space come from the same
    // reading.
    const OVSystemFacts facts = OVSystemFacts::current();
    setValue(OVLocalizedString("Server:"), preferences->serverName());
    setValue(OVLocalizedString("Device ID (UUID):"), preferences->deviceId());
    setValue(OVLocalizedString("Device Token:"), preferences->deviceToken());
    setValue(OVLocalizedString("Device Name:"), preferences->deviceName());
    setValue(OVLocalizedString("System Version:"), facts.systemVersion);
    setValue(OVLocalizedString("WLAN-Address:"), facts.vendorIdentifier);
    m_systemActionsButton->setText(OVLocalizedString("System actions"));

    const QString peerCaption = OVLocalizedString("Briefing synchronisation: ");
    const bool peerStore = preferences->peerStoreEnabled();
    // Caption and value are hidden together, and the row keeps its place in m_rowLabels. It is
    // thus ready again if the setting is on at the next refresh, and rows() leaves it out
    // meanwhile.
    for (const auto &row : std::as_const(m_rowLabels)) {
        if (row.first->text() == peerCaption) {
            row.first->setVisible(peerStore);
            row.second->setVisible(peerStore);
        }
    }
    // The peer store answers no queries on this platform yet: without an instance both counts are 0.
    setValue(peerCaption, peerStore ? QStringLiteral("briefings: 0") + OVLocalizedString(", documents: ") + QStringLiteral("0")
                                    : QString());
    const QString ssid = OVSSID::fetchSSIDInfo();
    setValue(OVLocalizedString("WLAN Name:"), ssid.isEmpty() ? QStringLiteral("-") : ssid);
    // The value is empty without a reachability object; its callback writes the same row later
    // when the connection changes.
    setValue(OVLocalizedString("Connection Type:"),
             m_internetReachability ? m_internetReachability->stringForReachability() : QString());
    setValue(OVLocalizedString("Memory Capacity:"), OVSystemFacts::sizeText(facts.storageCapacity));
    setValue(OVLocalizedString("Memory Available:"), OVSystemFacts::sizeText(facts.storageAvailable));
    setValue(OVLocalizedString("Build Number:"), facts.buildNumber);
    setValue(OVLocalizedString("Build Date:"), facts.buildDate);
    setValue(OVLocalizedString("Bundle ID:"), facts.bundleIdentifier);
    const QString expiry = OVUtilities::checkProfileExpirationDate();
    // An empty date goes to the row as it is and is not passed to the formatter.
    setValue(OVLocalizedString("Expiration Date:"), expiry.isEmpty() ? expiry : OVDateFormatter::synchronizerDateFormatter(expiry));
    const OVDiagnosticsServices &services = OVDiagnosticsServices::shared();
    // A service that is not installed counts as zero, so both index rows still show a value.
    const quint64 indexSize = services.indexFileSize ? services.indexFileSize() : 0;
    const quint64 indexEntries = services.indexEntriesCount ? services.indexEntriesCount() : 0;
    setValue(OVLocalizedString("Index Size:"), OVUtilities::humanReadableSize(qint64(indexSize)));
    // A count of entries, not a size.
    setValue(OVLocalizedString("Index Entries:"), QString::number(indexEntries));
    setValue(OVLocalizedString("Database ID:"), QStringLiteral("OrvantaApp2"));
    const QStringList logs = OVLoggerProvider::sortedLogFilePaths();
    qint64 total = 0;
    // A log file that has vanished since the list was made adds 0, as QFileInfo reports that size
    // for a missing file. Files of 1000 and 24 bytes give a total of 1024.
    for (const QString &path : logs)
        total += QFileInfo(path).size();
    setValue(OVLocalizedString("Log Files Size:"), logs.isEmpty() ? QStringLiteral("0 KB") : OVUtilities::humanReadableSize(total));
    setValue(OVLocalizedString("System Files:"), QString::number(downloadedSystemFileCount()));
}

void InformationViewController::showIndexState(int state)
{
    if (state == kInformationIndexStateIndexing) {
        m_indexProgressLabel->show();
        // A percentage already reported is kept; "0%" is only the start value for an empty label.
        if (m_indexProgressLabel->text().isEmpty())
            m_indexProgressLabel->setText(QStringLiteral("0%"));
    } else {
        m_indexProgressLabel->hide();
        // Clearing the text makes the next run begin at "0%" instead of showing the last
        // percentage of this one.
        m_indexProgressLabel->clear();
    }
}

QStringList InformationViewController::systemActionTitles() const
{
    QStringList titles;
    // Without a documentation module or indexer this is false, so both index actions are left out,
    // just as they are while an index run is going on.
    const bool indexerIdle = m_documentModule && m_documentModule->moduleIndexer()
        && m_documentModule->moduleIndexer()->indexState() != kInformationIndexStateIndexing;
    if (indexerIdle)
        titles << OVLocalizedString("Start Indexing") << OVLocalizedString("Reset Index");
    titles << OVLocalizedString("Show Logs") << OVLocalizedString("Reset Logs");
    if (OVPreferences::sharedInstance()->isOrvanta20())
        titles << OVLocalizedString("Upload Logs");
    if (OVPreferences::sharedInstance()->peerStoreEnabled())
        titles << OVLocalizedString("Reset Briefing Synchronisation");
    // The count is taken from the store at each call, so the entry appears once a first system
    // file has been downloaded.
    if (downloadedSystemFileCount() > 0)
        titles << OVLocalizedString("Show System Files");
    // "Cancel" stays last, because the menu puts a separator in front of it.
    titles << OVLocalizedString("Show Environment Variables") << OVLocalizedString("Cancel");
    return titles;
}

void InformationViewController::systemActionsButtonAction()
{
    // A new menu is built for each click, so its entries follow the current state. It lives on the
    // heap and deletes itself on closing, because popup() returns while it is still open.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("systemActionsSheet"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &title : systemActionTitles()) {
        if (title == OVLocalizedString("Cancel")) {
            menu->addSeparator();
            // No handler is attached: choosing the entry merely closes the menu.
            menu->addAction(title);
            continue;
        }
        // The title is captured by value, since the loop variable is gone by the time the user
        // chooses.
        menu->addAction(title, this, [this, title] { performSystemAction(title); });
    }
    // The point is the button's lower left corner in screen coordinates, so the menu opens
    // directly beneath it.
    menu->popup(m_systemActionsButton->mapToGlobal(QPoint(0, m_systemActionsButton->height())));
}

void InformationViewController::performSystemAction(const QString &title)
{
    // Titles are compared in their localized form, so systemActionTitles() and this chain must use
    // the same keys. Actions that delete something go through confirm() first, the others run at
    // once, and a title that matches nothing has no effect.
    if (title == OVLocalizedString("Start Indexing"))
        startIndexing();
    else if (title == OVLocalizedString("Reset Index"))
        confirm(title, OVLocalizedString("The search index is deleted and built again. Do you want to reset it?"),
                [this] { resetIndex(); });
    else if (title == OVLocalizedString("Show Logs"))
        showLogs();
    else if (title == OVLocalizedString("Reset Logs"))
        confirm(title, OVLocalizedString("Every log file is deleted. Do you want to reset the logs?"), [this] { resetLogs(); });
    else if (title == OVLocalizedString("Upload Logs"))
        uploadLogs();
    else if (title == OVLocalizedString("Reset Briefing Synchronisation"))
        confirm(title,
                OVLocalizedString("The briefings shared with other devices are deleted here and synchronised again. "
                                  "Do you want to reset the briefing synchronisation?"),
                [this] { restartPeerStore(); });
    else if (title == OVLocalizedString("Show System Files"))
        showSystemFiles();
    else if (title == OVLocalizedString("Show Environment Variables"))
        showEnvironmentVariables();
}

void InformationViewController::confirm(const QString &title, const QString &message, std::function<void()> action)
{
    // The action is attached to the "Reset" button alone, so cancelling leaves everything as it
    // was. That label is fixed, which suits callers that reset something.
    OVUIUtilities::showAlertWithTitle(
        title, message,
        {OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
         OVAlertAction::actionWithTitle(OVLocalizedString("Reset"), OVAlertAction::Style::Destructive, std::move(action))});
}

bool InformationViewController::refuseWhileSynchronizing()
{
    const auto &controller = OVDiagnosticsServices::shared().synchronizationController;
    OVSynchronizeModule *synchronization = controller ? controller() : nullptr;
    // With no synchronization module there is nothing to collide with, so the action may go on.
    // True means the user has already been told and the caller should just return.
    if (!synchronization || synchronization->syncState() != kInformationSyncStateSynchronizing)
        return false;
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                      OVLocalizedString("Action is not possible during running synchronization. Please, "
                                                        "try again after synchronization is completed."));
    return true;
}

void InformationViewController::startIndexing()
{
    if (refuseWhileSynchronizing())
        return;
    const auto &start = OVDiagnosticsServices::shared().startIndexing;
    if (OVPreferences::sharedInstance()->isFTSEnabled() && start)
        start();
    showIndexState(kInformationIndexStateIndexing);
}

void InformationViewController::resetIndex()
{
    const auto &reset = OVDiagnosticsServices::shared().resetIndex;
    // The check is made here, after the confirmation, because a synchronization may have begun
    // while the question was open. It stands first in the condition, so the user is told of it
    // even when no reset function is installed.
    if (!refuseWhileSynchronizing() && reset)
        reset();
    refreshSystemInformation();
}

void InformationViewController::showLogs()
{
    OVUIUtilities::showControllerAsFormSheet(new OVLogsViewController, this);
}

void InformationViewController::resetLogs()
{
    // A file that cannot be deleted is logged and the loop goes on with the rest. The refresh
    // afterwards then shows the size of whatever remains.
    for (const QString &path : OVLoggerProvider::sortedLogFilePaths()) {
        QFile file(path);
        if (!file.remove())
            OVLog::warning(QStringLiteral("A log file could not be deleted: %1").arg(file.errorString()));
    }
    refreshSystemInformation();
}

void InformationViewController::uploadLogs()
{
    m_uploadLogsActivityIndicatorView->showLoaderWithText(OVLocalizedString("Uploading Log files"), this);
    // The uploader is kept in a member because the transfer may finish after this method has
    // returned.
    m_logFileUploader = std::make_unique<OVLogFileUploader>();
    QPointer<InformationViewController> self(this);
    m_logFileUploader->transferLogFilesWithCompletionHandler([self](const std::optional<OVError> &error) {
        // The result is reduced to a flag before the hop to the GUI thread, so the queued call
        // does not depend on the error object outliving this handler.
        const bool failed = error.has_value();
        if (failed)
            OVLog::warning(QStringLiteral("Log upload failed: %1").arg(error->description()));
        // The call goes through the application object because the sheet may have been closed
        // during the upload. In that case neither the alert nor the signal follows.
        QMetaObject::invokeMethod(qApp, [self, failed] {
            if (!self)
                return;
            self->m_uploadLogsActivityIndicatorView->hideLoader();
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Uploading Log files"),
                                              failed ? OVLocalizedString("Error while uploading Log files")
                                                     : OVLocalizedString("Log files have been successfully uploaded"));
            // The signal carries true for success, the reverse of the flag captured above.
            Q_EMIT self->logUploadFinished(!failed);
        });
    });
}

void InformationViewController::restartPeerStore()
{
    // The rows are refreshed whether or not a restart function is installed.
    if (const auto &restart = OVDiagnosticsServices::shared().restartPeerStore; OVSeams::filled(restart, "OVDiagnosticsServices::restartPeerStore"))
        restart();
    refreshSystemInformation();
}

void InformationViewController::showSystemFiles()
{
    OVUIUtilities::showControllerAsFormSheet(
        new OVSystemFileInformationView(OVPersistency::sharedPersistency()->managedObjectContext()), this);
}

void InformationViewController::showEnvironmentVariables()
{
    // An installed presenter takes over completely; the sheet built below is the fallback without
    // one.
    if (const auto &present = OVDiagnosticsServices::shared().presentEnvironmentVariables; OVSeams::filled(present, "OVDiagnosticsServices::presentEnvironmentVariables")) {
        present(this);
        return;
    }
    auto *sheet = new OVDiagnosticsSheet(OVLocalizedString("Environment Variables"));
    sheet->setObjectName(QStringLiteral("environmentVariables"));
    auto *text = new QPlainTextEdit(sheet);
    text->setReadOnly(true);
    const QByteArray json = OVBugReporter::environmentVarsJSON();
    // The JSON is parsed and written again purely to indent it for reading.
    text->setPlainText(json.isEmpty() ? OVLocalizedString("No environment variables.")
                                      : QString::fromUtf8(QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented)));
    // This relies on the new sheet already having a QVBoxLayout of its own, to which the text is
    // added.
    sheet->findChild<QVBoxLayout *>()->addWidget(text);
    // The text view is styled from here, since the sheet's own applyTheme() is not told about it.
    if (OVUITheme *theme = currentTheme())
        theme->customizeTextView(text);
    sheet->applyTheme();
    OVUIUtilities::showControllerAsFormSheet(sheet, this);
}

void InformationViewController::applyTheme()
{
    // The base class goes first, so the settings made here win where both touch the same widget.
    OVDiagnosticsSheet::applyTheme();
    OVUITheme *theme = currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeRoundedView(m_systemInfoView);
    theme->customizeTextView(m_aboutTextView);
    theme->customizeFullColoredButton(m_systemActionsButton);
    // Hidden rows are coloured as well, so the briefing row looks right if a later refresh shows
    // it.
    for (const auto &row : std::as_const(m_rowLabels)) {
        theme->customizeLabel(row.first);
        theme->customizeLabel(row.second);
    }
    theme->customizeLabel(m_indexProgressLabel);
    // No member holds the scrolled content, so it is found by the object name set in the
    // constructor; the two names must stay the same.
    if (QWidget *content = findChild<QWidget *>(QStringLiteral("informationContent"))) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("backgroundColor")));
        content->setPalette(palette);
        // A plain child widget does not paint its palette's window colour unless this is set, so
        // without it the background colour would have no effect.
        content->setAutoFillBackground(true);
    }
}
