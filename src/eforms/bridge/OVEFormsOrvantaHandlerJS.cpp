/*
 * Connects an eForm's web page with the report behind it, in both directions. On the way out, the
 * form's folder is unpacked if needed, its stylesheet is adapted to the app and the XML data is
 * transformed into the HTML page at m_url, after which the delegate is told to load it. On the way
 * back, finalizeEForm messages become delegate actions and submitted fields are written to the
 * data file. The bridge works either on a report, reached through its object context, or on a bare
 * template folder; eForm() decides which, so setEForm() must come before prepareEFormDocument().
 */
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"

#include "eforms/record/EReportState.h"
#include "eforms/record/OVFormsHelper.h"
#include "model/EReport.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXSLT.h"
#include "ui/OVResourceHelper.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {

const QString kEFormsHandlerJSFinalize = QStringLiteral("finalizeEForm");

// A missing value and one of another type both give an empty string: an "action" sent as the
// number 5 reads as "" and so matches no action.
QString eFormsHandlerJSOptionalText(const QVariantMap &body, const QString &key)
{
    const QVariant value = body.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The whole file, or nothing when it is missing, unreadable or larger than a page may be.
std::optional<QByteArray> eFormsHandlerJSReadFile(const QString &path)
{
    // The size is tested before the file is opened, so an oversized file is never read into
    // memory; isFile() also rules out a folder of that name.
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > OVOrvantaHandlerJS::maximumPageFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

// Two guards cover work that outlives a call: m_queueGuard is the context object of the zero
// timers, which Qt drops once it is destroyed, and m_alive is watched through a weak pointer by
// blocks queued on the object context.
OVEFormsOrvantaHandlerJS::OVEFormsOrvantaHandlerJS()
    : m_queueGuard(std::make_unique<QObject>())
    , m_alive(std::make_shared<int>(0))
{
}

OVEFormsOrvantaHandlerJS::~OVEFormsOrvantaHandlerJS() = default;

EReport *OVEFormsOrvantaHandlerJS::eForm() const
{
    // A draft that was cancelled is freed by its context: look it up there before touching it.
    if (!m_eForm || !m_eFormContext || !m_eFormContext->holdsObject(m_eForm) || m_eForm->isDeleted())
        return nullptr;
    return m_eForm;
}

void OVEFormsOrvantaHandlerJS::setEForm(EReport *eForm)
{
    // The context is remembered beside the report because eForm() must ask it whether the report
    // still exists, and a freed report could not be asked for its context.
    m_eForm = eForm;
    m_eFormContext = eForm ? eForm->managedObjectContext() : nullptr;
}

QStringList OVEFormsOrvantaHandlerJS::exposedFunctionsNames() const
{
    QStringList names = OVOrvantaHandlerJS::exposedFunctionsNames();
    // Added to the base class's names; didReceiveScriptMessage() compares against the same
    // constant, so the two cannot drift apart.
    names.append(kEFormsHandlerJSFinalize);
    return names;
}

void OVEFormsOrvantaHandlerJS::didReceiveScriptMessage(const OVScriptMessage &message)
{
    OV_ASSERT_MAIN_THREAD();
    // Only the finalize message is handled here, the rest goes to the base class. The checks that
    // follow end without resolving the promise, and without a text id there is no promise to
    // resolve.
    if (message.name != kEFormsHandlerJSFinalize) {
        OVOrvantaHandlerJS::didReceiveScriptMessage(message);
        return;
    }
    // A page the form led to elsewhere does not finish the form.
    if (refusedToRemotePage(message))
        return;
    if (message.body.typeId() != QMetaType::QVariantMap) {
        OVLog::warning(QStringLiteral("eForm page bridge: \"finalizeEForm\" came without an object body; not answered."));
        return;
    }
    const QVariantMap body = message.body.toMap();
    const QVariant promise = body.value(QStringLiteral("promiseId"));
    if (promise.typeId() != QMetaType::QString) {
        OVLog::warning(QStringLiteral("eForm page bridge: \"finalizeEForm\" came without a text promise id; not answered."));
        return;
    }
    requestAction(body, promise.toString());
}

void OVEFormsOrvantaHandlerJS::requestAction(const QVariantMap &body, const QString &promiseId)
{
    // "template" and "formDataArray" may come along; only the action counts.
    const QString action = eFormsHandlerJSOptionalText(body, QStringLiteral("action"));
    // Stays empty for an unknown action: "print" reaches no delegate, yet the page's promise is
    // still resolved below so that its script does not wait forever.
    std::optional<OVEFormAction> mapped;
    if (action == QLatin1String("send"))
        mapped = OVEFormActionSend;
    else if (action == QLatin1String("save"))
        mapped = OVEFormActionSave;
    else if (action == QLatin1String("cancel"))
        mapped = OVEFormActionCancel;
    if (mapped && m_delegate)
        m_delegate->eFormDidRequestAction(*mapped);
    // The id comes from the page and is placed inside a quoted script literal, so it has to be
    // escaped; a quote in it would otherwise end the literal early.
    evaluate(QStringLiteral("resolvePromise('%1',null, null);").arg(escapeForScriptString(promiseId)));
}

// Answers through the completion from a block on the report's context. Without a report, or with
// an empty state, the completion is not called, so a caller must not wait for it.
void OVEFormsOrvantaHandlerJS::getState(std::function<void(const QString &state)> completion)
{
    EReport *report = eForm();
    if (!report || !completion)
        return;
    const std::weak_ptr<int> alive = m_alive;
    m_eFormContext->performBlock([this, alive, completion] {
        // The weak pointer is tested before any member is touched, as the bridge may have been
        // destroyed while the block was queued. The report is then looked up afresh, since it may
        // have been deleted in the same interval.
        if (alive.expired())
            return;
        EReport *current = eForm();
        if (!current || current->state().isEmpty())
            return;
        completion(EReportState(current->state()).isReadOnly() ? QStringLiteral("readonly") : QStringLiteral("readwrite"));
    });
}

bool OVEFormsOrvantaHandlerJS::isWorkingFolderReadOnly() const
{
    EReport *report = eForm();
    if (!report)
        return false;
    bool readOnly = false;
    // The state is read on the context's own queue, and the wait lets the result be returned
    // directly. With no report, as for a bare template folder, the answer is false.
    m_eFormContext->performBlockAndWait([&] { readOnly = EReportState(report->state()).isReadOnly(); });
    return readOnly;
}

// Writes the posted fields to the data file and returns whether that worked; the delegate hears of
// it later, from the event loop. A report takes precedence over a template folder, and with
// neither the call returns false without telling the delegate.
bool OVEFormsOrvantaHandlerJS::handleSubmitedFormData(const QMap<QString, QString> &fields)
{
    qint64 size = 0;
    // Counts the characters of names and values together, not bytes: a single field "name" with
    // the value "Anna" adds 4 + 4 = 8.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        size += it.key().size() + it.value().size();

    QString dataFilePath;
    QString displayName;
    bool readOnly = false;
    if (EReport *report = eForm()) {
        // The three values are fetched in one block on the context's queue, so they belong to the
        // same moment, and the file work below needs no further access to the report.
        m_eFormContext->performBlockAndWait([&] {
            dataFilePath = report->templateFilePath();
            displayName = report->displayName();
            readOnly = EReportState(report->state()).isReadOnly();
        });
    } else if (!m_templateFolderPath.isEmpty()) {
        dataFilePath = QDir(m_templateFolderPath).filePath(QStringLiteral("template.xml"));
        displayName = QFileInfo(m_templateFolderPath).fileName();
    } else {
        return false;
    }

    // Tested before anything is written, so the data of a read-only form stays as it is whatever
    // its page posts.
    if (readOnly) {
        OVLog::warning(QStringLiteral("eForm page bridge: the page of the sent eForm \"%1\" tried to write its fields; refused.").arg(displayName));
        reportSaveFailure(displayName);
        return false;
    }
    if (size > maximumFormDataSize) {
        OVLog::warning(QStringLiteral("eForm page bridge: %1 characters of form data for \"%2\" refused.").arg(size).arg(displayName));
        reportSaveFailure(displayName);
        return false;
    }
    OVError error;
    // An empty path counts as a failed write; the || then skips the writer, so the logged error
    // has no text from it.
    if (dataFilePath.isEmpty() || !writeDataDictionary(fields, dataFilePath, &error)) {
        OVLog::error(QStringLiteral("eForm page bridge: the fields of \"%1\" could not be written: %2").arg(displayName, error.text()));
        reportSaveFailure(displayName);
        return false;
    }
    // The zero timer lets this method return before the delegate reacts, and m_queueGuard as its
    // context cancels the call if the bridge is destroyed first.
    QTimer::singleShot(0, m_queueGuard.get(), [this] {
        if (m_delegate)
            m_delegate->eFormDataDidSave();
    });
    return true;
}

void OVEFormsOrvantaHandlerJS::reportSaveFailure(const QString &displayName)
{
    QTimer::singleShot(0, m_queueGuard.get(), [this, displayName] {
        if (m_delegate)
            m_delegate->eFormDataDidFailToSave(displayName);
    });
}

// Called after failures as well as after success. For a failure m_pageError is set beforehand, so
// the delegate can tell the two apart when it is called.
void OVEFormsOrvantaHandlerJS::transformationDidFinished()
{
    if (m_delegate)
        m_delegate->loadPreparedDocument();
}

// Asks the page to submit its form. The completion gets no value on success and a reason
// otherwise; success means only that the page's function returned without throwing, as nothing
// here waits for the fields to be written.
void OVEFormsOrvantaHandlerJS::submitForm(const QString &action, std::function<void(std::optional<QString>)> completion)
{
    OVWebView *view = webView();
    if (!view) {
        // Deferred by a zero timer, so that the completion does not run inside the caller's own
        // call.
        if (completion)
            QTimer::singleShot(0, m_queueGuard.get(), [completion] { completion(QStringLiteral("No page")); });
        return;
    }
    const QString script = QStringLiteral("submitForm('%1')").arg(escapeForScriptString(action));
    if (!completion) {
        view->evaluateJavaScript(script);
        return;
    }
    // The page's function returns nothing useful; a missing function, or one that fails, is what
    // the result shows (an evaluation that fails outright gives no text and counts as failed too).
    view->evaluateJavaScript(QStringLiteral("(function(){ if (typeof submitForm !== 'function') return 'submitForm is not defined';"
                                            " try { %1; } catch (e) { return 'submitForm failed: ' + ((e && e.message) || String(e)); }"
                                            " return 'submitted'; })()")
                                 .arg(script),
                             [completion](const QVariant &result) {
                                 // The wrapper script's text decides: "submitted" becomes success,
                                 // and an error thrown with the message "x" arrives as "submitForm
                                 // failed: x". A result that is not text becomes an empty string
                                 // and gets the general reason.
                                 const QString text = result.typeId() == QMetaType::QString ? result.toString() : QString();
                                 if (text == QLatin1String("submitted"))
                                     completion(std::nullopt);
                                 else
                                     completion(text.isEmpty() ? QStringLiteral("The page could not be asked to submit its form") : text);
                             });
}

void OVEFormsOrvantaHandlerJS::prepareEFormDocument()
{
    EReport *report = eForm();
    if (!report)
        return;
    // Forgets an earlier template folder; otherwise handleSubmitedFormData() would write into it
    // once this report is gone.
    m_templateFolderPath.clear();
    const QString workingFolder = report->workingFolderPath();
    const QString dataFilePath = report->templateFilePath();
    if (workingFolder.isEmpty() || dataFilePath.isEmpty())
        return;
    // A working folder that already exists is used as it stands and not unpacked over. Only a
    // missing one is filled from an archive, the first of the two candidates that is a real file.
    if (!QFileInfo::exists(workingFolder)) {
        // The saved archive holds the user's data; the downloaded one only the blank form.
        QString archive;
        for (const QString &candidate : {report->zipFilePath(), report->localURL_()}) {
            if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
                archive = candidate;
                break;
            }
        }
        if (archive.isEmpty()) {
            m_pageError = QStringLiteral("The form's package is missing.");
            transformationDidFinished();
            return;
        }
        // If unpacking leaves no readable data file, transformXMLDocument() below reports that as
        // the page error.
        unzipEReportWithTemplateFilePath(archive);
    } else if (!QFileInfo::exists(QDir(workingFolder).filePath(QStringLiteral("orvanta.css")))) {
        // The page links the app's stylesheet; a folder unpacked without it gets it now.
        OVResourceHelper::generateOrvantaCSSInFolder(workingFolder);
    }
    const QFileInfo data(dataFilePath);
    // The page lies beside its data file under the same base name. completeBaseName() drops only
    // the last suffix, so "a.b.xml" gives "a.b.html".
    m_url = QUrl::fromLocalFile(data.dir().filePath(data.completeBaseName() + QStringLiteral(".html")));
    if (m_url.isEmpty()) {
        if (m_delegate)
            m_delegate->loadPreparedDocument();
        return;
    }
    // The page is always rebuilt, so a failed build leaves no old page behind.
    QFile::remove(m_url.toLocalFile());
    transformXMLDocument(dataFilePath, workingFolder);
}

void OVEFormsOrvantaHandlerJS::prepareTemplateDocument(const QString &folderPath)
{
    // Remembered so that fields posted from this page can go back to the folder's template.xml
    // when no report is set.
    m_templateFolderPath = folderPath;
    const QDir folder(folderPath);
    m_url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("template.html")));
    transformXMLDocument(folder.filePath(QStringLiteral("template.xml")), folderPath);
}

// Builds the page at m_url, which the caller must have set. It parses the data to find its
// stylesheet, adds the app's link and theme class to that stylesheet, saves it and then runs the
// transformation on the files. Every exit tells the delegate once; false means that m_pageError
// holds the reason.
bool OVEFormsOrvantaHandlerJS::transformXMLDocument(const QString &dataFilePath, const QString &folderPath)
{
    // Cleared first, so that a successful run does not keep the reason of an earlier failure.
    m_pageError.reset();
    // A page that cannot be made is said on the screen: the delegate is told in every case.
    const auto failed = [this](const QString &reason) {
        m_pageError = reason;
        transformationDidFinished();
        return false;
    };
    const std::optional<QByteArray> dataBytes = eFormsHandlerJSReadFile(dataFilePath);
    if (!dataBytes) {
        OVLog::warning(QStringLiteral("eForm page bridge: the form data %1 cannot be read.").arg(dataFilePath));
        return failed(QStringLiteral("The form's data cannot be read."));
    }
    OVError error;
    // Parsed here only to check the data and read the stylesheet reference; the transformation
    // later reads the file itself by path.
    const OVXMLDocument data(*dataBytes, 0, &error);
    if (data.isNull()) {
        OVLog::warning(QStringLiteral("eForm page bridge: the form data %1 does not parse: %2").arg(dataFilePath, error.text()));
        return failed(QStringLiteral("The form's data is not valid: %1").arg(error.text()));
    }
    const QString href = data.xsltHref();
    // The reference comes from the form's own data, so it is resolved against the form's folder
    // and a path leading out of it is refused. A missing reference ends in the same failure.
    const QString styleSheetPath = href.isEmpty() ? QString() : OVSafePath::resolveUnder(folderPath, href, &error);
    if (styleSheetPath.isEmpty()) {
        OVLog::warning(QStringLiteral("eForm page bridge: the form's stylesheet \"%1\" is missing or outside its folder.").arg(href.left(200)));
        return failed(QStringLiteral("The form's stylesheet is missing or outside its folder."));
    }
    const std::optional<QByteArray> styleBytes = eFormsHandlerJSReadFile(styleSheetPath);
    const OVXMLDocument styleSheet = styleBytes ? OVXMLDocument(*styleBytes, 0, &error) : OVXMLDocument();
    if (styleSheet.isNull()) {
        OVLog::warning(QStringLiteral("eForm page bridge: the form's stylesheet \"%1\" cannot be read or parsed.").arg(href.left(200)));
        return failed(QStringLiteral("The form's stylesheet cannot be read: %1").arg(error.text()));
    }

    // The app's stylesheet goes first in the page's head, once.
    if (styleSheet.nodesForXPath(QStringLiteral("//*[local-name()='link'][@*[local-name()='href']='orvanta.css']")).isEmpty()) {
        // The changed stylesheet is saved over the old one, so a later run finds the link and
        // skips this block. Matching by local-name() finds the elements whatever namespace they
        // are in. A stylesheet with neither head nor html element gets no link.
        const QList<OVXMLNode> heads = styleSheet.nodesForXPath(QStringLiteral("//*[local-name()='head']"));
        OVXMLElement link = OVXMLElement::elementWithName(QStringLiteral("link"));
        link.setAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
        link.setAttribute(QStringLiteral("href"), QStringLiteral("orvanta.css"));
        link.setAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
        link.setAttribute(QStringLiteral("media"), QStringLiteral("screen"));
        if (!heads.isEmpty() && heads.first().isElement()) {
            heads.first().toElement().insertChild(link, 0);
        } else {
            // A form whose page has no head of its own (html, then body) gets one for the link,
            // or its page would show the night theme's background with the browser's black text.
            const QList<OVXMLNode> pages = styleSheet.nodesForXPath(QStringLiteral("//*[local-name()='html']"));
            if (!pages.isEmpty() && pages.first().isElement()) {
                OVXMLElement head = OVXMLElement::elementWithName(QStringLiteral("head"));
                head.insertChild(link, 0);
                pages.first().toElement().insertChild(head, 0);
            }
        }
    }
    const QList<OVXMLNode> bodies = styleSheet.nodesForXPath(QStringLiteral("//*[local-name()='body']"));
    if (!bodies.isEmpty() && bodies.first().isElement()) {
        OVXMLElement body = bodies.first().toElement();
        // The theme class is set anew on each run, because the saved stylesheet still carries the
        // one from the last run. Any class the form gave its body is replaced; without a current
        // theme the class is empty.
        if (!body.attributeForName(QStringLiteral("class")).isNull())
            body.removeAttributeForName(QStringLiteral("class"));
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        body.setAttribute(QStringLiteral("class"), theme ? theme->name() : QString());
    }
    // QSaveFile replaces the stylesheet only on commit(), so a failed write leaves the old one
    // whole. It has to be on disk before the job below, which is given paths and not the parsed
    // document.
    QSaveFile out(styleSheetPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(styleSheet.XMLData()) < 0 || !out.commit()) {
        OVLog::warning(QStringLiteral("eForm page bridge: the form's stylesheet could not be written: %1").arg(out.errorString()));
        return failed(QStringLiteral("The form's stylesheet could not be written: %1").arg(out.errorString()));
    }

    OVXSLT job(dataFilePath, styleSheetPath, m_url.toLocalFile());
    // The stylesheet (often in style/) may read anything of the form, its data at the top included.
    job.setReadableFolder(folderPath);
    // The bridge tells its delegate itself once the job ran, so that the reason of a failure is
    // known when the screen asks.
    if (!job.transform(&error)) {
        OVLog::warning(QStringLiteral("eForm page bridge: the form's page could not be made: %1").arg(error.text()));
        return failed(error.text());
    }
    transformationDidFinished();
    return true;
}

// Unpacks the archive into the report's working folder and then puts the app's scripts and style
// sheet beside the form. The order matters: files written before unpacking could be overwritten by
// entries of the same name. False can also mean that the form was unpacked but a resource is
// missing; the folder is not removed then.
bool OVEFormsOrvantaHandlerJS::unzipEReportWithTemplateFilePath(const QString &archivePath)
{
    EReport *report = eForm();
    const QString folder = report ? report->workingFolderPath() : QString();
    if (folder.isEmpty() || !OVFormsHelper::expandZipFile(archivePath, folder))
        return false;
    // Each is tried, and a missing one said, even when an earlier one failed.
    const bool handler = OVResourceHelper::copyOrvantaJSHandlerToFolder(folder);
    const bool page = OVResourceHelper::copyOrvantaJSToFolder(folder);
    const bool css = OVResourceHelper::generateOrvantaCSSInFolder(folder);
    if (!handler || !page || !css) {
        OVLog::error(QStringLiteral("eForm page bridge: the page resources could not all be put beside the form in %1 (scripts %2/%3, style sheet %4).")
                         .arg(folder, handler ? QStringLiteral("ok") : QStringLiteral("failed"), page ? QStringLiteral("ok") : QStringLiteral("failed"),
                              css ? QStringLiteral("ok") : QStringLiteral("failed")));
        return false;
    }
    return true;
}
