/*
 * Answers the calls a form page makes to the app through its web view. didReceiveScriptMessage()
 * checks the message and its origin, notes the origin in members, and dispatch() runs the named
 * function and replies by evaluating resolvePromise() in the page. The path helpers read those
 * members and return an empty path for a message from a remote page, which their callers treat as
 * a refusal. Picker, scanner and upload answers come after dispatch() has returned, so they carry
 * or store their promise id. App links and posted forms arrive separately, through
 * shouldStartLoad() and handlePOSTRequest().
 */
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "network/OVOrvantaRPCRequest.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/web/OVScriptText.h"
#include "webforms/bridge/OVTransferFilePicker.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

// Put into the reply without quotes, so the page gets a JavaScript null and not the text "null".
const QString kHandlerJSNoError = QStringLiteral("null");
// No value and no error: the answer to a cancelled scan, a cancelled copy and a function name
// dispatch() does not know.
const QString kHandlerJSDefaultReply = QStringLiteral("resolvePromise('%1',null,false,null);");
// Sent to a promise whose picker or scan has been taken over by a newer request, so that it does
// not stay pending.
const QString kHandlerJSReplacedReply = QStringLiteral("resolvePromise('%1',null,false,'Request replaced');");
// Read from the user defaults and from the managed configuration alike; mayReadEnvironment() joins
// both lists.
const QString kHandlerJSEnvironmentHostsKey = QStringLiteral("webPageEnvironmentHosts");

QString handlerJSQuoted(const QString &text)
{
    return OVScriptText::singleQuoted(text);
}

QString handlerJSErrorOrNull(bool ok, const QString &message)
{
    return ok ? kHandlerJSNoError : handlerJSQuoted(message);
}

// A text member of the body; empty when missing or of another type.
QString handlerJSText(const QVariantMap &body, const QString &key)
{
    const QVariant value = body.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// True for a null the page sent, not for a missing key, which gives an invalid value of another
// type. saveDataToFile relies on the difference: a null location is refused, a missing one means
// the working folder.
bool handlerJSIsNull(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

// A form value from a page object as text.
QString handlerJSValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Whole numbers lose their fraction part, so 3.0 is written as "3". Others get 17 digits,
        // enough to read the same double back: 0.1 becomes "0.10000000000000001".
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QMetaType::Nullptr:
        return QString();
    default:
        return value.toString();
    }
}

int handlerJSHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Marks a character that is no hex digit; a value of 0 is the valid digit "0".
    return -1;
}

// Strict percent decoding as UTF-8: none when an escape is malformed or the bytes are no UTF-8.
std::optional<QString> handlerJSPercentDecoded(const QString &text)
{
    // Bytes are gathered first and decoded together at the end, because one character can span
    // several escapes: "%C3%A9" is two bytes but one letter.
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '%') {
            decoded.append(c);
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the very end is malformed.
        if (i + 2 >= bytes.size())
            return std::nullopt;
        const int high = handlerJSHexValue(bytes.at(i + 1));
        const int low = handlerJSHexValue(bytes.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        decoded.append(char(high * 16 + low));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    // Stateless makes a character cut off at the end count as an error; otherwise the decoder
    // would wait for more bytes and report none.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = decoder(decoded);
    if (decoder.hasError())
        return std::nullopt;
    return result;
}

// "a/b/c" -> "a/b"; "/a" -> "/"; "a" -> "".
QString handlerJSDeletingLastPathComponent(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes go first, so "/a/b//" gives "/a". A lone "/" is kept and comes back as "/",
    // so a loop that climbs with this function must stop at the root itself.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}

// None for an empty path, which is how the path helpers signal a refusal, and for a folder, an
// unreadable file or one over the limit. An empty file gives empty data, not none.
std::optional<QByteArray> handlerJSReadLimited(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > OVOrvantaHandlerJS::maximumPageFileSize) {
        OVLog::warning(QStringLiteral("Page bridge: \"%1\" is too large to read.").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write leaves
// the old content whole. The folder must already exist.
bool handlerJSWriteAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// A null document means failure: an unreadable file sets the error here, while a file that does
// not parse reports through the same pointer.
OVXMLDocument handlerJSLoadXML(const QString &path, OVError *error = nullptr)
{
    const auto data = handlerJSReadLimited(path);
    if (!data) {
        OVError::fail(error, OVError(QStringLiteral("OVOrvantaHandlerJS"), 1, QStringLiteral("XML error"), QStringLiteral("The file cannot be read.")));
        return OVXMLDocument();
    }
    return OVXMLDocument(*data, 0, error);
}

// The XPath convention of the bridge: a document whose root declares a default namespace is
// queried with the wrapper's own mapping ("_def_ns"), any other with all its declarations.
QList<OVXMLNode> handlerJSNodesForXPath(const OVXMLDocument &document, const QString &xpath)
{
    if (document.isNull() || xpath.isEmpty())
        return {};
    if (!document.defaultNamespaceNode().isNull())
        return document.nodesForXPath(xpath);
    return document.nodesForXPath(xpath, document.allNamespaces());
}

// Keeps the name, namespaces and attributes and drops text as well as child elements;
// generateXmlFile() uses it for the elements that only lead down to a selected node.
OVXMLElement handlerJSElementWithoutChildren(const OVXMLElement &element)
{
    OVXMLElement copy = OVXMLElement::elementWithName(element.name());
    for (const OVXMLNode &ns : element.namespaces())
        copy.addNamespace(ns);
    for (const OVXMLNode &attribute : element.attributes())
        copy.addAttribute(attribute);
    return copy;
}

// Lines of 64 characters with CRLF between them and none after the last: 100 bytes make 136
// characters, in lines of 64, 64 and 8.
QString handlerJSBase64Lines(const QByteArray &data)
{
    const QByteArray base64 = data.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < base64.size(); i += 64) {
        if (i > 0)
            lines.append("\r\n");
        lines.append(base64.mid(i, 64));
    }
    return QString::fromLatin1(lines);
}

} // namespace

OVOrvantaHandlerJS::OVOrvantaHandlerJS() = default;

// The picker and the web view can outlive the bridge, and their callbacks hold its bare pointer,
// so both are detached here.
OVOrvantaHandlerJS::~OVOrvantaHandlerJS()
{
    if (m_picker)
        OVTransferFilePicker::dismissSilently(m_picker);
    if (m_webView) {
        for (const QString &name : exposedFunctionsNames())
            m_webView->removeScriptMessageHandler(name);
        m_webView->setNavigationDecider(nullptr);
        m_webView->setFilePOSTHandler(nullptr);
    }
}

QObject *OVOrvantaHandlerJS::filePicker() const
{
    return m_picker;
}

// The list is used for registering and for withdrawing, so the two stay in step. A name listed
// here without a branch in dispatch(), such as willChangeValuesInFile, gets the default reply.
QStringList OVOrvantaHandlerJS::exposedFunctionsNames() const
{
    return {
        QStringLiteral("readJsonDataFromFile"),
        QStringLiteral("saveJsonDataToFile"),
        QStringLiteral("submitFormData"),
        QStringLiteral("saveFormDataToFile"),
        QStringLiteral("getEnvironment"),
        QStringLiteral("setEnvironment"),
        QStringLiteral("generateXmlFileFromFileWithXPAthArray"),
        QStringLiteral("readXMLElementFromFileWithXPath"),
        QStringLiteral("readXMLValueFromFileWithXPath"),
        QStringLiteral("readXMLAttributeFromFileWithXpathAttributeName"),
        QStringLiteral("readFileContentAtTransferPath"),
        QStringLiteral("copyFileAtTransferPath"),
        QStringLiteral("readXMLDataFromFile"),
        QStringLiteral("saveXMLDataToFile"),
        QStringLiteral("composeEmail"),
        QStringLiteral("startQRCodeReader"),
        QStringLiteral("testPromiseResult"),
        QStringLiteral("readDataFromFile"),
        QStringLiteral("saveDataToFile"),
        QStringLiteral("saveBinaryDataToFile"),
        QStringLiteral("deleteFile"),
        QStringLiteral("uploadFile"),
        QStringLiteral("getPlatformInfo"),
        QStringLiteral("getModule"),
        QStringLiteral("getState"),
        QStringLiteral("willChangeValuesInFile"),
        QStringLiteral("willSaveXmlNodeIntoFile"),
        QStringLiteral("getWeatherTilesBaseUrl"),
    };
}

void OVOrvantaHandlerJS::addScriptMessageHandlerForWebView(OVWebView *webView)
{
    OV_ASSERT_MAIN_THREAD();
    if (!webView)
        return;
    m_webView = webView;
    for (const QString &name : exposedFunctionsNames())
        webView->addScriptMessageHandler(this, name);
    // The view keeps these only while the bridge lives: the destructor takes them back.
    webView->setNavigationDecider([this](const OVWebNavigationAction &action) { return shouldStartLoad(action); });
    webView->setFilePOSTHandler([this](const QUrl &url) { handlePOSTRequest(url); });
}

// Acts on the view it is given and leaves m_webView alone, so letting go of another view does not
// cut the bridge off from its current one.
void OVOrvantaHandlerJS::removeScriptMessageHandlerForWebView(OVWebView *webView)
{
    OV_ASSERT_MAIN_THREAD();
    if (!webView)
        return;
    webView->stopLoading();
    webView->removeAllUserScripts();
    for (const QString &name : exposedFunctionsNames())
        webView->removeScriptMessageHandler(name);
    webView->setNavigationDecider(nullptr);
    webView->setFilePOSTHandler(nullptr);
}

// The folder of the page's own file, the base for the page's relative file names. During a message
// the frame's origin counts as well as the page's address. Outside one, as in a picker's late
// answer, the address alone decides.
QString OVOrvantaHandlerJS::workingPath() const
{
    if (!m_webView || (m_inMessage && !m_messageIsLocal))
        return QString();
    const QUrl url = m_webView->url();
    if (!url.isLocalFile())
        return QString();
    return QFileInfo(url.toLocalFile()).absolutePath();
}

// Subject to the same conditions as workingPath().
QString OVOrvantaHandlerJS::loadedFilePath() const
{
    if (!m_webView || (m_inMessage && !m_messageIsLocal))
        return QString();
    const QUrl url = m_webView->url();
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : QString();
}

QString OVOrvantaHandlerJS::escapeForScriptString(const QString &text)
{
    return OVScriptText::escaped(text);
}

QString OVOrvantaHandlerJS::escapeJsonString(const QString &json)
{
    QString text = json;
    // Line breaks between JSON tokens are mere white space, and a break inside a JSON string is
    // written as a backslash and an n, so removing raw ones keeps the meaning.
    text.remove(QLatin1Char('\n'));
    return escapeForScriptString(text);
}

// Everything but ASCII letters and digits becomes an underscore, so the result needs no further
// escaping: "file: x" turns into "file__x".
QString OVOrvantaHandlerJS::escapeSpecialCharactersForMessage(const QString &text)
{
    static const QRegularExpression special(QStringLiteral("[^a-zA-Z0-9]"));
    QString result = text;
    return result.replace(special, QStringLiteral("_"));
}

void OVOrvantaHandlerJS::evaluate(const QString &script, bool queued)
{
    if (!m_webView)
        return;
    if (!queued) {
        m_webView->evaluateJavaScript(script);
        return;
    }
    // A queued script runs from the event loop after the current handler has returned. The timer
    // belongs to the view and captures no bridge pointer, so the script is dropped if the view
    // goes and still runs if only the bridge goes.
    QPointer<OVWebView> view = m_webView;
    QTimer::singleShot(0, view.data(), [view, script] {
        if (view)
            view->evaluateJavaScript(script);
    });
}

// Checks the shape of the message first, then its origin, and only then sets the member state that
// the path helpers read during dispatch().
void OVOrvantaHandlerJS::didReceiveScriptMessage(const OVScriptMessage &message)
{
    OV_ASSERT_MAIN_THREAD();
    // Without an object there is no promise id, so there is nothing to reply to. The name comes
    // from the page and is cut to 100 characters for the log.
    if (message.body.typeId() != QMetaType::QVariantMap) {
        OVLog::warning(QStringLiteral("Page bridge: \"%1\" came without an object body; not answered.").arg(message.name.left(100)));
        return;
    }
    const QVariantMap body = message.body.toMap();
    const QVariant promise = body.value(QStringLiteral("promiseId"));
    if (promise.typeId() != QMetaType::QString) {
        OVLog::warning(QStringLiteral("Page bridge: \"%1\" came without a text promise id; not answered.").arg(message.name.left(100)));
        return;
    }
    if (refusedToRemotePage(message))
        return;
    m_messageIsLocal = isMessageFromLocalPage(message);
    // The three members describe the message being handled, so they must be set before dispatch().
    // The flag is cleared afterwards, so that late callbacks and the app's own calls are not
    // judged by an old message.
    m_inMessage = true;
    m_messageFrameURL = message.frameURL;
    dispatch(message.name, body, promise.toString());
    m_inMessage = false;
}

bool OVOrvantaHandlerJS::isMessageFromLocalPage(const OVScriptMessage &message) const
{
    // Both addresses are the engine's: the page's, and the frame's as the view's port in that
    // frame told it, out of the page scripts' reach. A frame that told none counts as remote.
    const QUrl pageURL = m_webView ? m_webView->url() : QUrl();
    // Page and frame must both be local files: a remote frame inside a local form counts as
    // remote, and so does a local frame inside a remote page.
    return pageURL.isLocalFile() && message.frameURL.isValid() && message.frameURL.isLocalFile();
}

// What a remote page may call: none of these reads or writes the form's files. getEnvironment is
// still checked by host in mayReadEnvironment().
QStringList OVOrvantaHandlerJS::remotePageFunctionsNames() const
{
    return {QStringLiteral("getPlatformInfo"), QStringLiteral("getModule"), QStringLiteral("getState"),
            QStringLiteral("testPromiseResult"), QStringLiteral("getEnvironment")};
}

// True means the message has been dealt with and must not reach dispatch(). The refusal is sent to
// the promise, so that the page does not wait for an answer.
bool OVOrvantaHandlerJS::refusedToRemotePage(const OVScriptMessage &message)
{
    // Messages come from the pages of the view; without one there is no page to judge (and the
    // functions that touch files find no working folder).
    if (!m_webView || isMessageFromLocalPage(message) || remotePageFunctionsNames().contains(message.name))
        return false;
    OVLog::warning(QStringLiteral("Page bridge: \"%1\" was refused to the page of %2, which is not a local file.")
                       .arg(message.name.left(100), message.frameURL.host().left(100)));
    const QVariant promise = message.body.typeId() == QMetaType::QVariantMap ? message.body.toMap().value(QStringLiteral("promiseId")) : QVariant();
    if (promise.typeId() == QMetaType::QString)
        evaluate(QStringLiteral("resolvePromise('%1',null,false,'Not available to this page');").arg(escapeForScriptString(promise.toString())));
    return true;
}

// Each branch ends in a reply, at once or through a later callback. The escaped id is for script
// text. The functions that answer later get the raw promiseId and escape it themselves; passing
// them the escaped one would escape it twice.
void OVOrvantaHandlerJS::dispatch(const QString &name, const QVariantMap &body, const QString &promiseId)
{
    const QString id = escapeForScriptString(promiseId);
    const QString fileName = handlerJSText(body, QStringLiteral("fileName"));
    // Without a web view refusedToRemotePage() lets every name through, so the branches that touch
    // files look at the origin again.
    const bool local = m_messageIsLocal;

    if (name == QLatin1String("readJsonDataFromFile")) {
        // The text goes into the reply without quotes, as a JavaScript value, so it must first
        // prove to be JSON. A missing or empty file answers null without an error; other text
        // answers an error. Id and text share one arg() call because the file may itself contain
        // "%1".
        const auto text = local ? readStringContentFromFile(fileName) : std::nullopt;
        if (!local)
            evaluate(QStringLiteral("resolvePromise('%1',null, false, 'Could not read file');").arg(id));
        else if (!text || text->isEmpty())
            evaluate(QStringLiteral("resolvePromise('%1',null, false, null);").arg(id));
        else if (nlohmann::json::accept(text->toStdString()))
            evaluate(QStringLiteral("resolvePromise('%1',%2, false, null);").arg(id, *text));
        else
            evaluate(QStringLiteral("resolvePromise('%1',null, false, 'Could not read file');").arg(id));
    } else if (name == QLatin1String("saveJsonDataToFile") || name == QLatin1String("saveXMLDataToFile")) {
        // The two functions differ in the key that holds the text. A value of another type is a
        // failure and is not converted.
        const QString key = name == QLatin1String("saveJsonDataToFile") ? QStringLiteral("jsonData") : QStringLiteral("xmlData");
        const QVariant data = body.value(key);
        const bool ok = data.typeId() == QMetaType::QString && saveString(data.toString(), fileName);
        evaluate(QStringLiteral("resolvePromise('%1',null, false, %2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not save file"))));
    } else if (name == QLatin1String("submitFormData")) {
        const bool ok = local && handleSubmitedFormData(dictionaryFromQueryString(handlerJSText(body, QStringLiteral("formData"))));
        evaluate(QStringLiteral("resolvePromise('%1',null,false,%2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not save form data"))));
    } else if (name == QLatin1String("saveFormDataToFile")) {
        QList<QPair<QString, QString>> values;
        const QVariantMap formData = body.value(QStringLiteral("formData")).toMap();
        // The map runs in key order, not in the page's, so a parent's XPath comes before those of
        // its children: "/f/a" before "/f/a/b".
        for (auto it = formData.cbegin(); it != formData.cend(); ++it)
            values.append({it.key(), handlerJSValueText(it.value())});
        const bool ok = saveFormDataDict(values, fileName, handlerJSText(body, QStringLiteral("templateFileName")));
        evaluate(QStringLiteral("resolvePromise('%1',null,false,%2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not save form data"))));
    } else if (name == QLatin1String("getEnvironment")) {
        if (!mayReadEnvironment(m_messageFrameURL)) {
            OVLog::warning(QStringLiteral("Page bridge: the environment was refused to %1.").arg(m_messageFrameURL.host().left(100)));
            evaluate(QStringLiteral("resolvePromise('%1',null,false,'Could not read environment');").arg(id));
            return;
        }
        const auto &hooks = OVWebBridgeHooks::shared();
        const QString json = hooks.environmentJSON ? hooks.environmentJSON(handlerJSText(body, QStringLiteral("environmentPath"))) : QString();
        // The page gets the JSON as a quoted string to parse itself, or a bare null when there is
        // no hook or nothing to tell.
        evaluate(QStringLiteral("resolvePromise('%1',%2,false,null);")
                     .arg(id, json.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + escapeJsonString(json) + QLatin1Char('\'')));
    } else if (name == QLatin1String("setEnvironment")) {
        const auto &hooks = OVWebBridgeHooks::shared();
        const QVariant json = body.value(QStringLiteral("jsonObj"));
        const bool ok = json.typeId() == QMetaType::QString && hooks.saveEnvironmentValue
            && hooks.saveEnvironmentValue(json.toString(), handlerJSText(body, QStringLiteral("environmentPath")));
        evaluate(QStringLiteral("resolvePromise('%1',null,false,%2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not save environment value"))));
    } else if (name == QLatin1String("generateXmlFileFromFileWithXPAthArray")) {
        // Entries that are no text are left out and do not make the call fail.
        QStringList xpaths;
        for (const QVariant &xpath : body.value(QStringLiteral("dataTransferArray")).toList()) {
            if (xpath.typeId() == QMetaType::QString)
                xpaths.append(xpath.toString());
        }
        const bool ok = generateXmlFile(handlerJSText(body, QStringLiteral("destFileName")), fileName, xpaths);
        evaluate(QStringLiteral("resolvePromise('%1',null,false,%2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not generate file"))));
    } else if (name == QLatin1String("readXMLElementFromFileWithXPath")) {
        const QString text = readXMLElementFromFile(fileName, handlerJSText(body, QStringLiteral("xPath")));
        const QString base64 = text.isEmpty() ? QString() : OVUtilities::base64FromString(text);
        // A result that is missing or empty is answered as the quoted text 'null' with false,
        // while the three functions below send a bare null.
        evaluate(QStringLiteral("resolvePromise('%1','%2',%3, null);")
                     .arg(id, base64.isEmpty() ? QStringLiteral("null") : base64, base64.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
    } else if (name == QLatin1String("readXMLValueFromFileWithXPath") || name == QLatin1String("readXMLAttributeFromFileWithXpathAttributeName")
               || name == QLatin1String("readDataFromFile")) {
        // Three readers with the same reply: base64 in quotes and true, or a bare null and false.
        // A missing file and an empty value look alike to the page.
        QString text;
        QString format = QStringLiteral("resolvePromise('%1',%2,%3, null);");
        if (name == QLatin1String("readXMLValueFromFileWithXPath")) {
            text = readXMLValueFromFile(fileName, handlerJSText(body, QStringLiteral("xPath")));
        } else if (name == QLatin1String("readXMLAttributeFromFileWithXpathAttributeName")) {
            text = readXMLAttributeFromFile(fileName, handlerJSText(body, QStringLiteral("xPath")),
                                            handlerJSText(body, QStringLiteral("attributeName")));
            format = QStringLiteral("resolvePromise('%1',%2,%3,null);");
        } else if (!fileName.isEmpty()) {
            text = readStringContentFromFile(fileName, handlerJSText(body, QStringLiteral("location"))).value_or(QString());
        }
        const QString base64 = text.isEmpty() ? QString() : OVUtilities::base64FromString(text);
        evaluate(format.arg(id, base64.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + base64 + QLatin1Char('\''),
                            base64.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
    } else if (name == QLatin1String("readFileContentAtTransferPath")) {
        const QString path = handlerJSText(body, QStringLiteral("filePath"));
        if (!local) {
            evaluate(QStringLiteral("resolvePromise('%1',null,false, 'Could not read file');").arg(id));
        } else if (body.value(QStringLiteral("withUserInteraction")).toBool()) {
            selectAndReadFileAtTransferPath(path, promiseId);
        } else {
            // The content is already base64, so it needs no escaping inside the quotes. An empty
            // file or folder gives an empty text and is answered as an error, like a missing one.
            const QString content = readAtTransferPath(path);
            if (content.isEmpty())
                evaluate(QStringLiteral("resolvePromise('%1',null,false, 'Could not read file');").arg(id));
            else
                evaluate(QStringLiteral("resolvePromise('%1','%2',false, null);").arg(id, content));
        }
    } else if (name == QLatin1String("copyFileAtTransferPath")) {
        const QString path = handlerJSText(body, QStringLiteral("filePath"));
        if (!local) {
            evaluate(QStringLiteral("resolvePromise('%1',null,false, 'Could not copy file');").arg(id));
        } else if (!path.isEmpty()) {
            // A path from the page is copied at once. Without one the user chooses, and the
            // promise is answered when the picker closes.
            const bool ok = copyFileAtTransferPath(path);
            evaluate(QStringLiteral("resolvePromise('%1',null,false, %2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not copy file"))));
        } else {
            showTransferFileSelectDialog(promiseId);
        }
    } else if (name == QLatin1String("readXMLDataFromFile")) {
        // As for JSON, but the text goes in as an escaped string, and its XML is not checked.
        const auto text = local ? readStringContentFromFile(fileName) : std::nullopt;
        if (!local)
            evaluate(QStringLiteral("resolvePromise('%1',null, false, 'Could not read file');").arg(id));
        else if (!text || text->isEmpty())
            evaluate(QStringLiteral("resolvePromise('%1',null, false, null);").arg(id));
        else
            evaluate(QStringLiteral("resolvePromise('%1','%2', false, null);").arg(id, escapeForScriptString(*text)));
    } else if (name == QLatin1String("composeEmail")) {
        QStringList recipients;
        for (const QVariant &recipient : body.value(QStringLiteral("recipients")).toList()) {
            if (recipient.typeId() == QMetaType::QString)
                recipients.append(recipient.toString());
        }
        OVError error;
        const bool ok = composeEmail(recipients, handlerJSText(body, QStringLiteral("subject")), handlerJSText(body, QStringLiteral("body")),
                                     body.value(QStringLiteral("attachments")).toMap(), &error);
        evaluate(QStringLiteral("resolvePromise('%1',null, false, %2);")
                     .arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not compose email: %1").arg(error.text()))));
    } else if (name == QLatin1String("startQRCodeReader")) {
        // The promise must be stored before the reader starts: without a reader
        // startQRCodeReader() cancels at once, and the cancel answers the stored promise.
        setAsyncPromiseID(promiseId, AsyncKind::QRCodeReader);
        startQRCodeReader();
    } else if (name == QLatin1String("saveDataToFile")) {
        const QVariant data = body.value(QStringLiteral("data"));
        const QVariant location = body.value(QStringLiteral("location"));
        // A null location is refused, while a missing one passes and means the working folder.
        if (handlerJSIsNull(location) || handlerJSIsNull(data) || data.typeId() != QMetaType::QString) {
            evaluate(QStringLiteral("resolvePromise('%1',null, false, 'File content cannot be null');").arg(id));
            return;
        }
        const bool ok = saveString(data.toString(), fileName, location.typeId() == QMetaType::QString ? location.toString() : QString());
        evaluate(QStringLiteral("resolvePromise('%1',null, false, %2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not save file"))));
    } else if (name == QLatin1String("saveBinaryDataToFile")) {
        const QVariant text = body.value(QStringLiteral("dataString"));
        bool ok = false;
        if (text.typeId() == QMetaType::QString) {
            // With this option a stray character fails the whole decoding, so damaged data is not
            // written to the file.
            const auto decoded = QByteArray::fromBase64Encoding(text.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            ok = decoded && saveBinaryData(*decoded, fileName);
        }
        evaluate(QStringLiteral("resolvePromise('%1',null, false, %2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not save file"))));
    } else if (name == QLatin1String("deleteFile")) {
        const bool ok = local && deleteFile(fileName);
        evaluate(QStringLiteral("resolvePromise('%1',null, false, %2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not delete file"))));
    } else if (name == QLatin1String("uploadFile")) {
        // An upload can end after the bridge is gone. The weak pointer expires with m_lifetime,
        // and the answer looks at it before it touches the bridge.
        const std::weak_ptr<int> alive = m_lifetime;
        auto answer = [this, alive, id](const std::optional<OVError> &error) {
            if (alive.expired())
                return;
            if (!error)
                evaluate(QStringLiteral("resolvePromise('%1',null, false, null);").arg(id));
            else
                evaluate(QStringLiteral("resolvePromise('%1',null, false, '%2');")
                             .arg(id, escapeSpecialCharactersForMessage(QStringLiteral("'Could not upload file: %1'").arg(error->text()))));
        };
        if (!local)
            answer(OVError(QStringLiteral("FileUploadError"), -2, QStringLiteral("Upload failed"), QStringLiteral("Not available to this page")));
        else
            uploadFileAsynchronously(fileName, handlerJSText(body, QStringLiteral("uploadFileName")), body.value(QStringLiteral("content")),
                                     handlerJSText(body, QStringLiteral("type")), answer);
    } else if (name == QLatin1String("getPlatformInfo")) {
        evaluate(QStringLiteral("resolvePromise('%1',{ platform: \"iOS\" }, false, null);").arg(id));
    } else if (name == QLatin1String("getModule")) {
        evaluate(QStringLiteral("resolvePromise('%1','%2', false, null);").arg(id, escapeForScriptString(getModule())));
    } else if (name == QLatin1String("getState")) {
        getState([this, id](const QString &state) {
            evaluate(QStringLiteral("resolvePromise('%1','%2', false, null);").arg(id, escapeForScriptString(state)), true);
        });
    } else if (name == QLatin1String("getWeatherTilesBaseUrl")) {
        evaluate(QStringLiteral("resolvePromise('%1','%2', false, null);")
                     .arg(id, escapeForScriptString(OVPathUtilities::orvantaWeatherTileSetFolderPath())),
                 true);
    } else {
        // A name without a branch still gets its promise resolved, so the page goes on.
        evaluate(kHandlerJSDefaultReply.arg(id), true);
    }
}

// A local frame in a local page may read the environment. For the rest the host must equal the
// app's server or an entry of the configured lists, and no host means no.
bool OVOrvantaHandlerJS::mayReadEnvironment(const QUrl &frameURL) const
{
    // The frame's address as the engine told it (none: a remote frame of no host); a local frame
    // of a remote page has the page's host.
    const QUrl pageURL = m_webView ? m_webView->url() : QUrl();
    if (pageURL.isLocalFile() && frameURL.isLocalFile())
        return true;
    const QString host = (frameURL.isLocalFile() ? pageURL : frameURL).host().toLower();
    if (host.isEmpty())
        return false;
    const auto &hooks = OVWebBridgeHooks::shared();
    if (hooks.serverURL && hooks.serverURL().host().toLower() == host)
        return true;
    // The managed list adds to the user's own and does not replace it.
    QVariantList listed = OVUserDefaults::standardUserDefaults()->arrayForKey(kHandlerJSEnvironmentHostsKey);
    if (const auto managed = OVUserDefaults::managedConfiguration())
        listed += managed->value(kHandlerJSEnvironmentHostsKey).toList();
    for (const QVariant &entry : listed) {
        // Whole hosts are compared, without regard to case or surrounding spaces, so an entry does
        // not cover its subdomains. The port plays no part.
        if (entry.toString().trimmed().toLower() == host)
            return true;
    }
    return false;
}

// True lets the view load the address. App links and addresses for the system are taken out first,
// then missing local files, then the page's own form submission; whatever is left is loaded.
bool OVOrvantaHandlerJS::shouldStartLoad(const OVWebNavigationAction &action)
{
    const QUrl &url = action.url;
    const QString scheme = url.scheme().toLower();
    // An app link is not loaded in the view even when its request is refused or dropped.
    if (scheme == QLatin1String("orvanta")) {
        handleJavaScriptRequest(url);
        return false;
    }
    // On a reload such an address is not handed to the system; it passes the tests below and stays
    // with the view.
    if (action.type != OVWebNavigationType::Reload
        && (scheme == QLatin1String("mailto") || scheme == QLatin1String("sms") || scheme == QLatin1String("tel"))) {
        const auto &hooks = OVWebBridgeHooks::shared();
        if (OVSeams::filled(hooks.openExternalURL, "OVWebBridgeHooks::openExternalURL"))
            hooks.openExternalURL(url);
        return false;
    }
    // Forms posted to file URLs are caught by the view's request hook (handlePOSTRequest).
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    // Applies to the main frame alone; a form in an inner frame is loaded as usual.
    if (action.type == OVWebNavigationType::FormSubmitted && action.isMainFrame && url.isLocalFile() && keepsPageOnFormSubmission()) {
        OVLog::info(QStringLiteral("Page bridge: the page's own form submission is not loaded (the page keeps what was typed)."));
        return false;
    }
    return true;
}

// Handles links of the app's own scheme. A navigation brings no promise id, so the environment
// goes back through the page's getEnvironmentReturn(), and other links go on to the app without a
// reply. The address of the page decides here, as no frame address is passed in.
void OVOrvantaHandlerJS::handleJavaScriptRequest(const QUrl &url)
{
    const QUrl pageURL = m_webView ? m_webView->url() : QUrl();
    const auto request = OVOrvantaRPCRequest::requestFromURL(url);
    if (request && request->jsonMethod() == QLatin1String("getEnvironment")) {
        if (!mayReadEnvironment(pageURL)) {
            OVLog::warning(QStringLiteral("Page bridge: the environment was refused to %1.").arg(pageURL.host().left(100)));
            return;
        }
        const auto &hooks = OVWebBridgeHooks::shared();
        const QString json = hooks.environmentJSON ? hooks.environmentJSON(QString()) : QString();
        evaluate(QStringLiteral("getEnvironmentReturn('%1')").arg(escapeJsonString(json)));
        return;
    }
    if (!pageURL.isLocalFile()) {
        OVLog::warning(QStringLiteral("Page bridge: an app link from %1 was dropped.").arg(pageURL.host().left(100)));
        return;
    }
    // Handed over once the navigation decision has returned, while the page is still there.
    if (!m_webView)
        return;
    // The web view is the timer's context, so the link is dropped if the view goes first. The
    // bridge is not captured and may go earlier.
    QTimer::singleShot(0, m_webView.data(), [url] {
        const auto &hooks = OVWebBridgeHooks::shared();
        if (OVSeams::filled(hooks.openAppURL, "OVWebBridgeHooks::openAppURL"))
            hooks.openAppURL(url);
    });
}

// Writes the fields into the very file the view has loaded, not into a separate data file.
bool OVOrvantaHandlerJS::handleSubmitedFormData(const QMap<QString, QString> &fields)
{
    if (!mayWriteWorkingFolder(QStringLiteral("submitFormData")))
        return false;
    const QString path = loadedFilePath();
    if (path.isEmpty())
        return false;
    return writeDataDictionary(fields, path);
}

// The posted address is not used: the page is asked to run its own submitFormData(), and its
// fields can then come back as a message of that name.
void OVOrvantaHandlerJS::handlePOSTRequest(const QUrl &)
{
    evaluate(QStringLiteral("submitFormData();"));
}

// The bridge owns the functions, and setting new ones destroys the old. Null brings back the
// built-in answers: no mail, no scanner, no uploads.
void OVOrvantaHandlerJS::setDeviceFunctions(std::unique_ptr<OVPageDeviceFunctions> functions)
{
    m_deviceFunctions = std::move(functions);
}

bool OVOrvantaHandlerJS::composeEmail(const QStringList &recipients, const QString &subject, const QString &body,
                                      const QVariantMap &attachments, OVError *error)
{
    if (m_deviceFunctions)
        return m_deviceFunctions->composeEmail(*this, recipients, subject, body, attachments, error);
    OVError::fail(error, OVError(QStringLiteral("OVOrvantaHandlerJS"), 0, QStringLiteral("Email cannot be composed"), QStringLiteral("No email client found or configured")));
    return false;
}

void OVOrvantaHandlerJS::startQRCodeReader()
{
    // Without a reader the page hears what it hears when the user cancels, so that its promise
    // never waits for ever.
    if (!m_deviceFunctions || !m_deviceFunctions->startQRCodeReader(*this))
        qrCodeReaderDidCancel();
}

// The answer when no device functions are set. It refuses at once, and uploadFileAsynchronously()
// passes the error on.
bool OVOrvantaHandlerJS::uploadFile(const QString &, const QString &, const QVariant &, const QString &, OVError *error)
{
    OVError::fail(error, OVError(QStringLiteral("FileUploadError"), -2, QStringLiteral("Upload failed"), QStringLiteral("Uploads are not available here")));
    return false;
}

void OVOrvantaHandlerJS::uploadFileAsynchronously(const QString &fileName, const QString &uploadFileName, const QVariant &content,
                                                  const QString &type, std::function<void(const std::optional<OVError> &)> completion)
{
    // Device functions call the completion in their own time; without them it is called before
    // this method returns.
    if (m_deviceFunctions) {
        m_deviceFunctions->uploadFile(*this, fileName, uploadFileName, content, type, std::move(completion));
        return;
    }
    OVError error;
    const bool ok = uploadFile(fileName, uploadFileName, content, type, &error);
    if (completion)
        completion(ok ? std::nullopt : std::optional<OVError>(error));
}

// The scanner and the copy dialog share this one stored promise, so a new request ends the one
// before. The old promise is answered before its id is overwritten, since nothing could reach it
// afterwards.
void OVOrvantaHandlerJS::setAsyncPromiseID(const QString &promiseId, AsyncKind kind)
{
    if (m_asyncKind != AsyncKind::None && !m_asyncPromiseID.isEmpty())
        evaluate(kHandlerJSReplacedReply.arg(escapeForScriptString(m_asyncPromiseID)));
    if (m_asyncKind == AsyncKind::Picker && m_picker)
        OVTransferFilePicker::dismissSilently(m_picker);
    m_asyncPromiseID = promiseId;
    m_asyncKind = kind;
}

void OVOrvantaHandlerJS::qrCodeReaderDidScan(const QString &text)
{
    // A result that comes after the request was answered or replaced is dropped.
    if (m_asyncKind != AsyncKind::QRCodeReader)
        return;
    // Cleared before the reply, so that a cancel after the scan does not answer the promise a
    // second time.
    m_asyncKind = AsyncKind::None;
    const QString base64 = text.isEmpty() ? QString() : OVUtilities::base64FromString(text);
    evaluate(QStringLiteral("resolvePromise('%1','%2',%3,null);")
                 .arg(escapeForScriptString(m_asyncPromiseID), base64.isEmpty() ? QStringLiteral("null") : base64,
                      base64.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
}

void OVOrvantaHandlerJS::qrCodeReaderDidCancel()
{
    if (m_asyncKind != AsyncKind::QRCodeReader)
        return;
    // Ends the request as a scan does, so a scan reported after the cancel is ignored.
    m_asyncKind = AsyncKind::None;
    evaluate(kHandlerJSDefaultReply.arg(escapeForScriptString(m_asyncPromiseID)));
}

// Keeps at most one picker open. The opener hears through chosen, with an empty path for a cancel,
// or through superseded when another picker takes its place.
void OVOrvantaHandlerJS::openPicker(const QString &relativeFolder, std::function<void(const QString &)> chosen,
                                    std::function<void()> superseded)
{
    if (m_picker) {
        QPointer<QObject> old = m_picker;
        // Moved out before it is called, so it runs once and the member is free for the new
        // picker's callback.
        auto oldSuperseded = std::move(m_pickerSuperseded);
        OVTransferFilePicker::dismissSilently(old);
        if (oldSuperseded)
            oldSuperseded();
    }
    // The picker answers through `chosen` only after open() has returned it.
    auto picker = std::make_shared<QPointer<QObject>>();
    // The callback needs to know which picker it belongs to, but is made before open() returns
    // one. The shared pointer is filled in afterwards and closes that gap.
    QObject *opened = OVTransferFilePicker::open(m_webView ? m_webView->widget() : nullptr, relativeFolder,
                                                 [this, picker, chosen](const QString &path) {
                                                     // A late answer from an older picker must not clear
                                                     // the members of the one now open.
                                                     if (m_picker && m_picker == *picker) {
                                                         m_picker = nullptr;
                                                         m_pickerSuperseded = nullptr;
                                                     }
                                                     chosen(path);
                                                 });
    if (!opened) {
        // No picker on this device: the page hears the same as when the user cancels.
        chosen(QString());
        return;
    }
    *picker = opened;
    m_picker = opened;
    m_pickerSuperseded = std::move(superseded);
}

// A path that names a file is read and answered without asking the user. Otherwise the picker
// opens in the nearest existing folder of that path. The promise id travels in the callbacks, not
// in m_asyncPromiseID, so a scan can run alongside.
void OVOrvantaHandlerJS::selectAndReadFileAtTransferPath(const QString &path, const QString &promiseId)
{
    const QString id = escapeForScriptString(promiseId);
    // A cancel or an unreadable file is answered with an empty text and no error.
    auto answer = [this, id](const QString &base64) {
        evaluate(QStringLiteral("resolvePromise('%1','%2',false, null);").arg(id, base64));
    };
    QString folder;
    if (!path.isEmpty()) {
        const QString resolved = resolveUnderTransferRoot(path);
        const QFileInfo info(resolved);
        if (!resolved.isEmpty() && info.isFile()) {
            const auto data = handlerJSReadLimited(resolved);
            answer(data ? QString::fromLatin1(data->toBase64()) : QString());
            return;
        }
        QString candidate = QDir::cleanPath(path);
        // Climbs until a folder exists: for "Manuals/old/b.pdf" with only "Manuals" present it
        // tries the path itself, "Manuals/old" and then "Manuals". When none exists the folder
        // stays empty, as in the copy dialog.
        while (!candidate.isEmpty() && candidate != QLatin1String("/") && candidate != QLatin1String(".")) {
            const QString resolvedCandidate = resolveUnderTransferRoot(candidate);
            if (!resolvedCandidate.isEmpty() && QFileInfo(resolvedCandidate).isDir()) {
                folder = candidate;
                break;
            }
            candidate = handlerJSDeletingLastPathComponent(candidate);
        }
    }
    openPicker(
        folder,
        [this, answer](const QString &chosen) {
            if (chosen.isEmpty()) {
                answer(QString());
                return;
            }
            // The chosen path is resolved under the transfer root again, like a path from the
            // page.
            const auto data = handlerJSReadLimited(resolveUnderTransferRoot(chosen));
            answer(data ? QString::fromLatin1(data->toBase64()) : QString());
        },
        [this, id] { evaluate(kHandlerJSReplacedReply.arg(id)); });
}

void OVOrvantaHandlerJS::showTransferFileSelectDialog(const QString &promiseId)
{
    // Must come before openPicker(), which calls chosen straight away when there is no picker, and
    // chosen checks the stored id.
    setAsyncPromiseID(promiseId, AsyncKind::Picker);
    openPicker(
        QString(),
        [this, promiseId](const QString &chosen) {
            // The user's choice came after another request had taken the stored promise, which has
            // already been answered as replaced.
            if (m_asyncKind != AsyncKind::Picker || m_asyncPromiseID != promiseId)
                return;
            m_asyncKind = AsyncKind::None;
            const QString id = escapeForScriptString(promiseId);
            if (chosen.isEmpty()) {
                evaluate(kHandlerJSDefaultReply.arg(id));
                return;
            }
            // The view may have moved to another page while the picker was open, so its address is
            // checked again before a file is copied beside it.
            const bool ok = m_webView && m_webView->url().isLocalFile() && copyFileAtTransferPath(chosen);
            evaluate(QStringLiteral("resolvePromise('%1',null,false, %2);").arg(id, handlerJSErrorOrNull(ok, QStringLiteral("Could not copy file"))));
        },
        [this, promiseId] {
            // setAsyncPromiseID() usually has answered the old promise and stored the new id by
            // now; the comparison then fails, and no second reply is sent.
            if (m_asyncKind == AsyncKind::Picker && m_asyncPromiseID == promiseId) {
                m_asyncKind = AsyncKind::None;
                evaluate(kHandlerJSReplacedReply.arg(escapeForScriptString(promiseId)));
            }
        });
}

QMap<QString, QString> OVOrvantaHandlerJS::dictionaryFromQueryString(const QString &query)
{
    QMap<QString, QString> fields;
    // A run of separators counts as one, so "a=1&&b=2;c=3" gives three pairs.
    static const QRegularExpression separators(QStringLiteral("[&;]+"));
    for (const QString &pair : query.split(separators, Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        // A pair needs exactly one equals sign: "a" and "a=b=c" are both dropped.
        if (parts.size() != 2)
            continue;
        const auto name = handlerJSPercentDecoded(parts.at(0));
        if (!name)
            continue;
        QString value = parts.at(1);
        // Plus signs become spaces before the decoding, so an encoded plus survives: "1+2%2B3"
        // gives "1 2+3". In names a plus stays a plus.
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        const auto decoded = handlerJSPercentDecoded(value);
        // The last pair of a name wins. If its value does not decode, an earlier value of that
        // name is removed too.
        if (decoded)
            fields.insert(*name, *decoded);
        else
            fields.remove(*name);
    }
    return fields;
}

QMap<QString, QString> OVOrvantaHandlerJS::dictionaryFromBodyData(const QByteArray &data)
{
    return dictionaryFromQueryString(QString::fromUtf8(data));
}

// Files of the page.

QString OVOrvantaHandlerJS::transferRoot() const
{
    return OVPathUtilities::applicationDocumentsFolderPath();
}

// Turns a page's or the picker's path into a full one under the transfer root; an empty result is
// a refusal. A message from a remote page gets no path at all.
QString OVOrvantaHandlerJS::resolveUnderTransferRoot(const QString &path) const
{
    if (m_inMessage && !m_messageIsLocal)
        return QString();
    QString relative = QDir::cleanPath(path);
    // The root itself is a valid answer here, and a path such as "a/.." also cleans to ".".
    // Callers that need a file check for one.
    if (relative.isEmpty() || relative == QLatin1String(".") || relative == QLatin1String("/"))
        return transferRoot();
    // The file picker answers from the root down ("/Manuals/b.pdf").
    QString fromRoot = path;
    // The path goes on as given but for its leading slashes, not in its cleaned form, so
    // resolveUnder() gets to see any ".." in it.
    while (fromRoot.startsWith(QLatin1Char('/')))
        fromRoot.remove(0, 1);
    return OVSafePath::resolveUnder(transferRoot(), fromRoot);
}

// Empty when there is no local page, no name or no folder, and callers take an empty path as
// failure. An empty name must not resolve to the folder itself.
QString OVOrvantaHandlerJS::resolveInWorkingFolder(const QString &fileName) const
{
    const QString folder = workingPath();
    if (folder.isEmpty() || fileName.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return OVSafePath::resolveUnder(folder, fileName);
}

QString OVOrvantaHandlerJS::resolveAt(const QString &fileName, const QString &location) const
{
    // Just the exact word "Transfer" picks the transfer root; any other text, even in another
    // case, means the page's folder.
    if (location != QLatin1String("Transfer"))
        return resolveInWorkingFolder(fileName);
    if (fileName.isEmpty() || (m_inMessage && !m_messageIsLocal) || !QFileInfo(transferRoot()).isDir())
        return QString();
    return OVSafePath::resolveUnder(transferRoot(), fileName);
}

std::optional<QString> OVOrvantaHandlerJS::readStringContentFromFile(const QString &fileName, const QString &location) const
{
    const auto data = handlerJSReadLimited(resolveAt(fileName, location));
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*data);
    // Bytes that are not UTF-8 come back as base64 lines, and the return value does not tell the
    // caller which of the two it got. None means the file could not be read.
    if (decoder.hasError())
        return handlerJSBase64Lines(*data);
    return text;
}

// Guards the page's own folder alone; saveString() skips this question when it writes under the
// transfer root.
bool OVOrvantaHandlerJS::mayWriteWorkingFolder(const QString &what) const
{
    if (!isWorkingFolderReadOnly())
        return true;
    OVLog::warning(QStringLiteral("Page bridge: the page of a finished form tried to change its files (%1); refused.").arg(what.left(100)));
    return false;
}

bool OVOrvantaHandlerJS::saveString(const QString &text, const QString &fileName, const QString &location) const
{
    if (location != QLatin1String("Transfer") && !mayWriteWorkingFolder(fileName))
        return false;
    const QString path = resolveAt(fileName, location);
    if (path.isEmpty())
        return false;
    // Missing folders on the way are made, so a page may save to "data/new/a.json" at once.
    // saveBinaryData() makes none and fails instead.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return handlerJSWriteAtomically(path, text.toUtf8());
}

bool OVOrvantaHandlerJS::saveBinaryData(const QByteArray &data, const QString &fileName) const
{
    if (!mayWriteWorkingFolder(fileName))
        return false;
    const QString path = resolveInWorkingFolder(fileName);
    // The target must not be a folder, and its parent must already be there.
    if (path.isEmpty() || QFileInfo(path).isDir() || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    return handlerJSWriteAtomically(path, data);
}

std::optional<QByteArray> OVOrvantaHandlerJS::readDataFromFile(const QString &fileName) const
{
    return handlerJSReadLimited(resolveInWorkingFolder(fileName));
}

bool OVOrvantaHandlerJS::deleteFile(const QString &fileName) const
{
    if (!mayWriteWorkingFolder(fileName))
        return false;
    const QString folder = workingPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // An empty name counts as done: there is nothing to delete, and the folder itself must not be
    // touched.
    if (fileName.isEmpty())
        return true;
    const QString path = OVSafePath::resolveUnder(folder, fileName);
    const QFileInfo info(path);
    // Folders are refused. A link whose target is gone is no file to isFile(), so it is asked for
    // separately and can still be removed.
    if (path.isEmpty() || (!info.isFile() && !info.isSymLink()))
        return false;
    return QFile::remove(path);
}

// The markup of the first match, tags included; readXMLValueFromFile() gives the text alone. A
// file that cannot be read, a bad XPath result and no match all give an empty text.
QString OVOrvantaHandlerJS::readXMLElementFromFile(const QString &fileName, const QString &xpath) const
{
    const QList<OVXMLNode> nodes = handlerJSNodesForXPath(handlerJSLoadXML(resolveInWorkingFolder(fileName)), xpath);
    return nodes.isEmpty() ? QString() : nodes.first().XMLString();
}

QString OVOrvantaHandlerJS::readXMLValueFromFile(const QString &fileName, const QString &xpath) const
{
    const QList<OVXMLNode> nodes = handlerJSNodesForXPath(handlerJSLoadXML(resolveInWorkingFolder(fileName)), xpath);
    return nodes.isEmpty() ? QString() : nodes.first().stringValue();
}

QString OVOrvantaHandlerJS::readXMLAttributeFromFile(const QString &fileName, const QString &xpath, const QString &attributeName) const
{
    const QList<OVXMLNode> nodes = handlerJSNodesForXPath(handlerJSLoadXML(resolveInWorkingFolder(fileName)), xpath);
    if (nodes.isEmpty() || !nodes.first().isElement())
        return QString();
    // Empty both for a missing attribute and for one without text.
    QString value;
    for (const OVXMLNode &attribute : nodes.first().toElement().attributes()) {
        if (attribute.name() == attributeName)
            value = attribute.stringValue();
    }
    return value;
}

// Builds a new file from parts of the source: a bare copy of its root, then for each XPath the
// first matching node with the ancestors that lead to it. The source is only read.
bool OVOrvantaHandlerJS::generateXmlFile(const QString &destinationFileName, const QString &sourceFileName, const QStringList &xpaths) const
{
    if (!mayWriteWorkingFolder(destinationFileName))
        return false;
    const QString destination = resolveInWorkingFolder(destinationFileName);
    const QString sourcePath = resolveInWorkingFolder(sourceFileName);
    if (destination.isEmpty() || sourcePath.isEmpty())
        return false;
    // exists() follows links and says no for one whose target is gone, so links are tested too. A
    // file already there is not overwritten.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return false;
    const OVXMLDocument source = handlerJSLoadXML(sourcePath);
    if (source.isNull() || source.rootElement().isNull())
        return false;

    OVXMLDocument document(handlerJSElementWithoutChildren(source.rootElement()));
    if (!source.xsltHref().isEmpty())
        document.setXsltHref(source.xsltHref());
    document.setHeaderEntries(source.headerEntries());
    OVXMLElement root = document.rootElement();
    // The elements built so far, each under the XPath that led to it. Paths are compared as text,
    // so two spellings of one element are two entries.
    QMap<QString, OVXMLElement> table;
    table.insert(root.namespaces().isEmpty() ? root.name() : QStringLiteral("/_def_ns:") + root.name(), root);

    for (const QString &xpath : xpaths) {
        const QList<OVXMLNode> selected = source.nodesForXPath(xpath);
        // An XPath that selects nothing is skipped; the rest of the file is still written.
        if (selected.isEmpty())
            continue;
        // Up from the node: the nearest path already built is the anchor; the paths between
        // get childless copies of their source elements.
        QList<QPair<QString, OVXMLElement>> created; // lowest first
        OVXMLElement anchor;
        QString path = xpath;
        while (true) {
            // With only the root "/_def_ns:f" built, the XPath "/_def_ns:f/a/b" first climbs to
            // "/_def_ns:f/a", which is noted for copying, then to the root, which is the anchor.
            // The copy of a goes under the root and b goes under a.
            path = handlerJSDeletingLastPathComponent(path);
            if (path.isEmpty() || path == QLatin1String("/"))
                break;
            if (table.contains(path)) {
                anchor = table.value(path);
                break;
            }
            const QList<OVXMLNode> ancestors = source.nodesForXPath(path);
            if (!ancestors.isEmpty() && ancestors.first().isElement())
                created.append({path, handlerJSElementWithoutChildren(ancestors.first().toElement())});
        }
        // The climb reached the top without meeting a built element, so there is no place for the
        // node.
        if (anchor.isNull())
            continue;
        // Built from the top down, so each entry points at the element as it stands in the new
        // document.
        OVXMLElement parent = anchor;
        for (auto it = created.crbegin(); it != created.crend(); ++it) {
            const OVXMLElement added = parent.addChild(it->second).toElement();
            if (added.isNull())
                break;
            table.insert(it->first, added);
            parent = added;
        }
        // Just the first match is copied, so a list of equal elements needs one indexed XPath for
        // each.
        const OVXMLNode added = parent.addChild(selected.first());
        // Noted so that a later XPath below this element hangs on it and does not build its
        // parents again. The table is not asked for the XPath itself, so one listed twice is added
        // twice.
        if (added.isElement())
            table.insert(xpath, added.toElement());
    }
    return handlerJSWriteAtomically(destination, document.XMLData());
}

// Sets each value at its XPath in the data file. Where the data has no such node, a piece of the
// template is grafted in first. Values that find no place are skipped, and the result is still
// true once the file is written.
bool OVOrvantaHandlerJS::writeXPathDataDictionary(const QList<QPair<QString, QString>> &values, const QString &dataFilePath,
                                                  const QString &templateFilePath, OVError *error)
{
    OVError dataError;
    OVXMLDocument data = handlerJSLoadXML(dataFilePath, &dataError);
    OVXMLDocument templateDocument;
    // A template that cannot be loaded is no error: the document stays null, and values without a
    // node are skipped.
    if (!templateFilePath.isEmpty())
        templateDocument = handlerJSLoadXML(templateFilePath);
    if (data.isNull()) {
        OVError::fail(error, dataError);
        return false;
    }
    for (const auto &[xpath, value] : values) {
        QList<OVXMLNode> nodes = handlerJSNodesForXPath(data, xpath);
        if (!nodes.isEmpty()) {
            // Several matches are possible, but only the first gets the value.
            nodes.first().setStringValue(value);
            continue;
        }
        if (templateDocument.isNull())
            continue;
        QString parentPath = xpath;
        OVXMLNode parent;
        while (true) {
            // Climbs to the nearest ancestor the data does have. The root path is its own parent,
            // hence the stop at "/" below.
            parentPath = handlerJSDeletingLastPathComponent(parentPath);
            if (parentPath.isEmpty())
                break;
            const QList<OVXMLNode> found = handlerJSNodesForXPath(data, parentPath);
            if (!found.isEmpty()) {
                parent = found.first();
                break;
            }
            if (parentPath == QLatin1String("/"))
                break;
        }
        if (parent.isNull() || !parent.isElement())
            continue;
        // One level below the parent, on the way to the XPath.
        const QString rest = xpath.mid(parentPath.size() + (parentPath.endsWith(QLatin1Char('/')) ? 0 : 1));
        // For "/f/a/b" with "/f" found, the rest is "a/b" and the child path "/f/a", so the whole
        // of a is taken from the template. The extra character skipped is the slash after the
        // parent.
        const QString childPath = (parentPath.endsWith(QLatin1Char('/')) ? parentPath : parentPath + QLatin1Char('/')) + rest.section(QLatin1Char('/'), 0, 0);
        const QList<OVXMLNode> templateNodes = handlerJSNodesForXPath(templateDocument, childPath);
        if (templateNodes.isEmpty())
            continue;
        OVXMLElement parentElement = parent.toElement();
        const OVXMLNode added = parentElement.addChild(templateNodes.first());
        // The grafted piece may contain the rest of the path, so the XPath is asked again. If it
        // still leads nowhere the piece is taken out, so that the data gains no elements without a
        // value.
        nodes = handlerJSNodesForXPath(data, xpath);
        if (!nodes.isEmpty())
            nodes.first().setStringValue(value);
        else if (!added.isNull())
            parentElement.removeChild(added);
    }
    // All changes are made in memory and written once, so a failed write leaves the file as it
    // was.
    if (!handlerJSWriteAtomically(dataFilePath, data.XMLData())) {
        OVError::fail(error, OVError(QStringLiteral("OVOrvantaHandlerJS"), 2, QStringLiteral("XML error"), QStringLiteral("The file cannot be written.")));
        return false;
    }
    return true;
}

// Matches fields by element name anywhere in the document, not by path, so every element with a
// field's name gets the same text.
bool OVOrvantaHandlerJS::writeDataDictionary(const QMap<QString, QString> &values, const QString &dataFilePath, OVError *error)
{
    OVXMLDocument data = handlerJSLoadXML(dataFilePath, error);
    if (data.isNull())
        return false;
    for (OVXMLNode node : data.nodesForXPath(QStringLiteral("//*"), data.allNamespaces())) {
        if (!node.isElement() || !values.contains(node.name()))
            continue;
        const QString text = values.value(node.name());
        // An empty field leaves the old text in place, so this way a form cannot clear a value.
        if (text.isEmpty() || text == node.stringValue())
            continue;
        OVXMLElement element = node.toElement();
        // An element marked nil must have no content, so the mark is turned to "false" before the
        // text goes in. Elements without the attribute do not get one.
        if (!element.attributeForName(QStringLiteral("xsi:nil")).isNull()) {
            element.removeAttributeForName(QStringLiteral("xsi:nil"));
            element.setAttribute(QStringLiteral("xsi:nil"), QStringLiteral("false"));
        }
        element.setStringValue(text);
    }
    if (!handlerJSWriteAtomically(dataFilePath, data.XMLData())) {
        OVError::fail(error, OVError(QStringLiteral("OVOrvantaHandlerJS"), 2, QStringLiteral("XML error"), QStringLiteral("The file cannot be written.")));
        return false;
    }
    return true;
}

bool OVOrvantaHandlerJS::saveFormDataDict(const QList<QPair<QString, QString>> &values, const QString &fileName,
                                          const QString &templateFileName) const
{
    if (!mayWriteWorkingFolder(fileName))
        return false;
    const QString dataPath = resolveInWorkingFolder(fileName);
    if (dataPath.isEmpty())
        return false;
    // A template name that does not resolve gives an empty path, just as no template does:
    // existing nodes are still filled, but no new ones are made.
    const QString templatePath = templateFileName.isEmpty() ? QString() : resolveInWorkingFolder(templateFileName);
    return writeXPathDataDictionary(values, dataPath, templatePath);
}

QString OVOrvantaHandlerJS::readAtTransferPath(const QString &path) const
{
    const QString resolved = resolveUnderTransferRoot(path);
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.exists())
        return QString();
    if (info.isDir()) {
        // A folder is answered with its sorted entry names joined by commas, as base64 like a
        // file's content: "a.pdf,b.pdf" for two files. Hidden entries are included.
        const QStringList names = QDir(resolved).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        return QString::fromLatin1(names.join(QLatin1Char(',')).toUtf8().toBase64());
    }
    const auto data = handlerJSReadLimited(resolved);
    return data ? QString::fromLatin1(data->toBase64()) : QString();
}

bool OVOrvantaHandlerJS::copyFileAtTransferPath(const QString &path) const
{
    if (!mayWriteWorkingFolder(path))
        return false;
    const QString source = resolveUnderTransferRoot(path);
    const QString folder = workingPath();
    if (source.isEmpty() || source == transferRoot() || !QFileInfo(source).isFile() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Only the file's own name is kept, so "Manuals/old/b.pdf" lands as "b.pdf" right beside the
    // page.
    const QString destination = OVSafePath::childPath(folder, QFileInfo(source).fileName());
    // A file that is already the destination counts as copied; copying it over itself is avoided.
    // A destination that does not exist yet has an empty canonical path and so differs from the
    // source.
    if (destination.isEmpty() || QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath())
        return !destination.isEmpty();
    return OVUtilities::copyFile(source, destination, true);
}
