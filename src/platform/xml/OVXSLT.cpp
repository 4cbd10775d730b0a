/*
 * Runs XSLT stylesheets over XML through libxslt and returns the serialised bytes, or writes them
 * to a file for a job object. A job goes from transform() through transformData() and
 * applyToData() to apply(), which does the libxslt work; transformDocument() joins at apply()
 * because its tree is already parsed. A step that fails returns no value, so each caller tests the
 * optional before going on. The state shared between transformations is the atomic step limit,
 * which apply() copies into every run it starts.
 */
#include "platform/xml/OVXSLT.h"

#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"
#include "platform/xml/OVXSLTDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <atomic>
#include <vector>

using namespace OVXMLSupport;

namespace {

// A stylesheet that was cut off gets ErrorStopped and not ErrorTransformFailed, so a caller can
// tell a runaway stylesheet from one that failed by itself.
enum ErrorCode {
    ErrorCannotRead = 20,
    ErrorInvalidStyleSheet = 21,
    ErrorTransformFailed = 22,
    ErrorCannotWrite = 23,
    ErrorStopped = 24,
};

// Nested templates and variables one transformation may reach, and XPath steps it may take.
constexpr int kXSLTMaximumDepth = 1000;
// Atomic, so it may be changed while another thread transforms. A change reaches later runs; one
// already started keeps the limit it copied.
std::atomic<unsigned long> xsltOperationLimit{OVXSLT::defaultOperationLimit};

OVError xsltError(int code, const QString &text)
{
    return makeError(code, QStringLiteral("XSLT error"), text);
}

// An empty file is a success with an empty array; failure is the missing value. The size is tested
// before readAll(), so an oversized file is turned away without being loaded. A file of exactly
// kMaximumDataSize bytes still passes.
std::optional<QByteArray> readLimited(const QString &path, OVError *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, xsltError(ErrorCannotRead, QStringLiteral("\"%1\" cannot be read: %2").arg(path, file.errorString())));
        return std::nullopt;
    }
    if (file.size() > kMaximumDataSize) {
        OVError::fail(error, xsltError(ErrorCannotRead, QStringLiteral("\"%1\" is too large.").arg(path)));
        return std::nullopt;
    }
    return file.readAll();
}

// A step can fail without leaving a message; the fallback keeps the error text from being empty.
QString orDefault(const QString &messages, const QString &fallback)
{
    return messages.isEmpty() ? fallback : messages;
}

// The transformation proper; input is not taken over.
// styleSheetPath names the stylesheet's file (or where it would be): relative imports resolve
// against it, and its folder is the only place files may be read from.
std::optional<QByteArray> apply(xmlDocPtr input, const QByteArray &styleSheet, const QString &styleSheetPath,
                                const OVXSLT::Parameters &parameters, OVError *error)
{
    const QFileInfo styleSheetFile(styleSheetPath);
    // Must exist before the first parse and last until the function returns, because its messages
    // and refusals are read after the run. For "/a/b/main.xsl" the folder is "/a/b".
    LoadGuard guard(styleSheetFile.absolutePath());
    const QByteArray baseUrl = QFile::encodeName(styleSheetFile.absoluteFilePath());
    if (!OVXMLAttributeBudget::allows(styleSheet)) {
        OVError::fail(error, xsltError(ErrorInvalidStyleSheet, OVXMLAttributeBudget::exceededMessage()));
        return std::nullopt;
    }
    int options = XSLT_PARSE_OPTIONS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // Keeps the parser's built-in limits in force whatever XSLT_PARSE_OPTIONS contains.
    options &= ~XML_PARSE_HUGE;
    // Bytes in memory have no address of their own, so the base URL must be handed over for
    // relative imports to resolve.
    xmlDocPtr styleDoc = xmlReadMemory(styleSheet.constData(), int(styleSheet.size()), baseUrl.constData(), nullptr, options);
    if (!styleDoc) {
        OVError::fail(error, xsltError(ErrorInvalidStyleSheet,
                                       orDefault(guard.messages(), QStringLiteral("The stylesheet is not well-formed XML."))));
        return std::nullopt;
    }
    xsltStylesheetPtr style = xsltParseStylesheetDoc(styleDoc);
    // libxslt can return a stylesheet object that still counted errors, so a non-null pointer
    // alone does not mean it compiled.
    if (!style || style->errors > 0) {
        // The stylesheet owns styleDoc once there is one, and freeing it frees the document too.
        // Without a stylesheet the document is still ours. Freeing both would be a double free.
        if (style)
            xsltFreeStylesheet(style);
        else
            xmlFreeDoc(styleDoc);
        OVError::fail(error, xsltError(ErrorInvalidStyleSheet,
                                       orDefault(guard.messages(), QStringLiteral("The stylesheet is not valid XSLT."))));
        return std::nullopt;
    }

    xsltTransformContextPtr context = xsltNewTransformContext(style, input);
    if (!context) {
        xsltFreeStylesheet(style);
        OVError::fail(error, xsltError(ErrorTransformFailed, QStringLiteral("Out of memory.")));
        return std::nullopt;
    }
    xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), context);
    // Stylesheets come from servers: one that loops or recurses without end is stopped instead of
    // holding the thread (and the viewer) for ever.
    context->opLimit = xsltOperationLimit.load();
    context->maxTemplateDepth = kXSLTMaximumDepth;
    xsltSetTransformErrorFunc(context, nullptr, genericErrorHandler);

    // Owns the UTF-8 copies that the pointers below refer to, so it must outlive the
    // xsltQuoteUserParams() call.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(parameters.size()) * 2);
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        texts.push_back(it.key().toUtf8());
        texts.push_back(it.value().toUtf8());
    }
    // libxslt expects name, value, name, value and a closing null. Two parameters give four texts
    // and five pointers; without the null it would read past the end.
    std::vector<const char *> pointers;
    for (const QByteArray &text : texts)
        pointers.push_back(text.constData());
    pointers.push_back(nullptr);
    // Quoting makes each value a plain string: a value such as "a/b" arrives as those three
    // characters and does not select nodes.
    if (!parameters.isEmpty() && xsltQuoteUserParams(context, pointers.data()) != 0) {
        xsltFreeTransformContext(context);
        xsltFreeStylesheet(style);
        OVError::fail(error, xsltError(ErrorTransformFailed,
                                       orDefault(guard.messages(), QStringLiteral("The parameters could not be set."))));
        return std::nullopt;
    }

    // The parameter argument stays null because the values are already in the context; given here,
    // they would be evaluated as XPath.
    xmlDocPtr result = xsltApplyStylesheetUser(style, input, nullptr, nullptr, nullptr, context);
    // A result tree alone is not success: libxslt can return one although the run ended in an
    // error state, and a refusal noted by the guard counts as failure too.
    const bool failed = !result || context->state != XSLT_STATE_OK || guard.refusedSomething();
    std::optional<QByteArray> output;
    // Tested before the general failure so that the specific reason is reported. The check for 0
    // matters because libxslt takes 0 as no limit, and every count would then satisfy the
    // comparison.
    if (failed && context->opLimit != 0 && context->opCount >= context->opLimit) {
        OVError::fail(error, xsltError(ErrorStopped, QStringLiteral("The stylesheet was stopped after %1 steps: it loops without end or does too much work.")
                                                         .arg(context->opLimit)));
    } else if (failed && guard.messages().contains(QLatin1String("infinite template recursion"))) {
        // This case is recognised by the wording of libxslt's message. Should that wording differ,
        // the failure is still reported, by the general branch below.
        OVError::fail(error, xsltError(ErrorStopped, QStringLiteral("The stylesheet was stopped at %1 nested templates: it recurses without end.")
                                                         .arg(kXSLTMaximumDepth)));
    } else if (failed) {
        OVError::fail(error, xsltError(ErrorTransformFailed,
                                       orDefault(guard.messages(), QStringLiteral("The transformation failed."))));
    } else {
        xmlChar *text = nullptr;
        int length = 0;
        // Needs the stylesheet alive, since its xsl:output settings decide the method and
        // encoding. An empty result also returns 0, which gives an output of no bytes and not a
        // failure.
        if (xsltSaveResultToString(&text, &length, result, style) == 0) {
            output = QByteArray(reinterpret_cast<const char *>(text), length);
        } else {
            OVError::fail(error, xsltError(ErrorTransformFailed, QStringLiteral("The result could not be serialised.")));
        }
        if (text)
            OVXMLMemory::release(text);
    }
    if (result)
        xmlFreeDoc(result);
    // The context refers to the stylesheet, so it is freed first.
    xsltFreeTransformContext(context);
    xsltFreeStylesheet(style);
    return output;
}

std::optional<QByteArray> applyToData(const QByteArray &xml, const QByteArray &styleSheet, const QString &styleSheetPath,
                                      const OVXSLT::Parameters &parameters, OVError *error)
{
    // XML_PARSE_NOCDATA turns CDATA sections into ordinary text nodes. The tree belongs to this
    // function, which frees it whether or not apply() succeeds.
    xmlDocPtr input = parseSafely(xml, XML_PARSE_NOCDATA, error);
    if (!input)
        return std::nullopt;
    std::optional<QByteArray> output = apply(input, styleSheet, styleSheetPath, parameters, error);
    xmlFreeDoc(input);
    return output;
}

// Returns true when nothing is left at the path, including when nothing was there to begin with.
bool removeExisting(const QString &path)
{
    // exists() follows links, so a link whose target is gone counts as missing and needs the
    // isSymLink() test. A link to a folder fails the folder test below and only the link is
    // removed, never the contents of the folder it points to.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

OVXSLT::OVXSLT(const QString &xmlPath, const QString &styleSheetPath, const QString &targetPath)
    : m_xmlPath(xmlPath), m_styleSheetPath(styleSheetPath), m_targetPath(targetPath)
{
}

bool OVXSLT::transform(OVError *error)
{
    // Collected locally so that the log line has its reason even when the caller passed no error.
    OVError failure;
    bool succeeded = false;
    if (const auto xml = readLimited(m_xmlPath, &failure)) {
        if (const auto output = transformData(*xml, m_styleSheetPath, m_parameters, &failure)) {
            QSaveFile file(m_targetPath);
            // Reached only once there is output. QSaveFile refuses to open on a folder and writes
            // through a link, so whatever stands there has to go first.
            if (!removeExisting(m_targetPath)) {
                failure = xsltError(ErrorCannotWrite, QStringLiteral("\"%1\" could not be replaced.").arg(m_targetPath));
            } else if (!file.open(QIODevice::WriteOnly) || file.write(*output) != output->size() || !file.commit()) {
                failure = xsltError(ErrorCannotWrite,
                                    QStringLiteral("\"%1\" could not be written: %2").arg(m_targetPath, file.errorString()));
            } else {
                succeeded = true;
            }
        }
    }
    // The log names just the files, without their folders.
    if (!succeeded) {
        OVLog::error(QStringLiteral("XSLT of \"%1\" with \"%2\" failed: %3")
                         .arg(QFileInfo(m_xmlPath).fileName(), QFileInfo(m_styleSheetPath).fileName(), failure.text()));
        OVError::fail(error, failure);
    }
    // Called last, when the target and the error are already settled.
    if (m_delegate)
        m_delegate->transformationDidFinished();
    return succeeded;
}

std::optional<QByteArray> OVXSLT::transformData(const QByteArray &xml, const QString &styleSheetPath,
                                                const Parameters &parameters, OVError *error)
{
    // The stylesheet is read before the XML is parsed, so if both are bad the stylesheet's error
    // is the one reported.
    const auto styleSheet = readLimited(styleSheetPath, error);
    if (!styleSheet)
        return std::nullopt;
    return applyToData(xml, *styleSheet, styleSheetPath, parameters, error);
}

std::optional<QByteArray> OVXSLT::transformDocument(const OVXMLDocument &document, const QString &styleSheetPath,
                                                    const Parameters &parameters, OVError *error)
{
    if (document.isNull()) {
        OVError::fail(error, xsltError(ErrorCannotRead, QStringLiteral("There is no document to transform.")));
        return std::nullopt;
    }
    const auto styleSheet = readLimited(styleSheetPath, error);
    if (!styleSheet)
        return std::nullopt;
    // The tree stays the document's property; unlike applyToData(), nothing is freed here.
    return apply(document.xmlDocument(), *styleSheet, styleSheetPath, parameters, error);
}

std::optional<QByteArray> OVXSLT::transformDataWithStyleSheetData(const QByteArray &xml, const QByteArray &styleSheet,
                                                                  const QString &styleSheetFolder,
                                                                  const Parameters &parameters, OVError *error)
{
    ensureInitialised();
    // These bytes do not pass through readLimited(), so the size limit has to be applied here.
    if (styleSheet.isEmpty() || styleSheet.size() > kMaximumDataSize) {
        OVError::fail(error, xsltError(ErrorInvalidStyleSheet, QStringLiteral("The stylesheet is empty or too large.")));
        return std::nullopt;
    }
    const QString folder = styleSheetFolder.isEmpty() ? QDir::currentPath() : styleSheetFolder;
    // The file name is made up and never opened; it only gives apply() a place. With the folder
    // "/a", an import of "b.xsl" resolves to "/a/b.xsl".
    return applyToData(xml, styleSheet, QDir(folder).filePath(QStringLiteral("stylesheet.xsl")), parameters, error);
}

unsigned long OVXSLT::operationLimit()
{
    return xsltOperationLimit.load();
}

void OVXSLT::setOperationLimit(unsigned long steps)
{
    // 0 would switch the limit off in libxslt, so it is replaced: setOperationLimit(0) stores
    // 50,000,000.
    xsltOperationLimit.store(steps > 0 ? steps : defaultOperationLimit);
}
