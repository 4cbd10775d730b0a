/*
 * Sets up libxml2 and libxslt once per process and decides what they may load, then parses outside
 * data under those rules. The library callbacks carry no context of ours, so they find the running
 * job through a thread-local state that LoadGuard installs and removes. That state holds the
 * permissions, the allowed folder and the messages gathered so far. parseSafely() runs under a
 * guard that permits no loading and returns a tree whose internal entities are already expanded.
 * OVXMLTree frees such a tree together with the nodes and namespaces taken out of it.
 */
#include "platform/xml/OVXMLSupport_p.h"

#include "platform/foundation/OVSafePath.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// What one live LoadGuard permits and has gathered; nested guards have one each, and the callbacks
// see only the innermost.
struct ThreadState
{
    bool active = false;
    bool filesAllowed = false;
    bool refused = false;
    QString root;
    QString messages;
};

// Null when no guard is alive on this thread; messages are then dropped.
thread_local ThreadState *t_state = nullptr;
// Set once in ensureInitialised(), before guardedLoader() can be called.
xmlExternalEntityLoader g_defaultLoader = nullptr;

void collect(const QString &message)
{
    if (!t_state)
        return;
    const QString line = message.trimmed();
    // The cap is checked before adding, so the text may pass 4000 by one message: at 4000 a line
    // is still taken, at 4001 it is dropped.
    if (line.isEmpty() || t_state->messages.size() > 4000)
        return;
    if (!t_state->messages.isEmpty())
        t_state->messages += QLatin1Char('\n');
    t_state->messages += line;
}

void structuredError(void *, xmlErrorPtr error)
{
    collect(OVXMLSupport::messageOf(error));
}

} // namespace

// libxslt reports through printf-style callbacks; they are gathered line by line.
void OVXMLSupport::genericErrorHandler(void *, const char *format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 bytes and the closing zero.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (t_state)
        collect(QString::fromUtf8(buffer));
}

namespace {

// Turns what libxml2 names into a local path. A text starting with a slash is taken as it stands,
// a file URL gives its path, and a relative name is resolved against the current folder. Any other
// scheme gives an empty string, which the callers treat as a refusal.
QString localPathOf(const char *url)
{
    const QString text = QString::fromUtf8(url);
    if (text.startsWith(QLatin1Char('/')))
        return text;
    const QUrl parsed(text);
    if (parsed.isLocalFile())
        return parsed.toLocalFile();
    if (parsed.scheme().isEmpty())
        return QDir::current().absoluteFilePath(text);
    return {};
}

// Stands in for libxml2's entity loader, in two modes. Under a guard a load needs permission, a
// local path and a place inside the root; an entity with only a public id has no path and is
// refused. Without a guard only network-like schemes are turned away. A null result means that
// nothing was loaded.
xmlParserInputPtr guardedLoader(const char *url, const char *id, xmlParserCtxtPtr context)
{
    const QString name = QString::fromUtf8(url ? url : (id ? id : ""));
    if (t_state && t_state->active) {
        const QString path = url ? localPathOf(url) : QString();
        if (!t_state->filesAllowed || path.isEmpty() || !OVSafePath::isInside(t_state->root, path)) {
            collect(QStringLiteral("Refused to load \"%1\".").arg(name));
            return nullptr;
        }
        return g_defaultLoader(url, id, context);
    }
    if (url) {
        const QUrl parsed(QString::fromUtf8(url));
        const QString scheme = parsed.scheme().toLower();
        // A scheme of one letter is let through, as it is what a drive letter looks like: "C:"
        // passes, "http" does not.
        if (!scheme.isEmpty() && scheme != QLatin1String("file") && scheme.size() > 1) {
            OVLog::warning(QStringLiteral("XML: refused to load \"%1\" from the network.").arg(name));
            return nullptr;
        }
    }
    return g_defaultLoader(url, id, context);
}

// Answers 0, which libxslt takes as a denial, and marks the guard so that refusedSomething() can
// tell.
int forbid(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char *value)
{
    if (t_state)
        t_state->refused = true;
    collect(QStringLiteral("The stylesheet may not do this (\"%1\").").arg(QString::fromUtf8(value ? value : "")));
    return 0;
}

// A refused read is no failure of the transformation: document() gives an empty node-set, as for
// a file that is not there, and the rest of the page is made (an import or include that cannot
// be read still fails the stylesheet). libxslt stops the whole transformation when this check
// says no, so inside a guard the wall is the entity loader above, through which every file a
// stylesheet reads is loaded; this check only notes the refusal. Outside any guard nothing is read.
int checkRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char *value)
{
    if (value && OVXMLSupport::LoadGuard::allowsFile(QString::fromUtf8(value)))
        return 1;
    collect(QStringLiteral("The stylesheet may not read \"%1\".").arg(QString::fromUtf8(value ? value : "")));
    return t_state && t_state->active ? 1 : 0;
}

} // namespace

void OVXMLSupport::ensureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The library's own loader must be fetched before ours is installed, or guardedLoader()
        // would end up calling itself.
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(guardedLoader);
        exsltRegisterAll();
        xsltSetGenericErrorFunc(nullptr, OVXMLSupport::genericErrorHandler);
        // Stylesheets never write files, make folders or touch the network; they read files
        // only where the running job allows (the stylesheet's own folder).
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, forbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, forbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, forbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, forbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, checkRead);
        // As the default, these preferences apply to transformations that set none of their own.
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

// Puts a fresh state on top of the previous one. An inner guard replaces the outer's permissions
// instead of adding to them, and its messages are not passed outwards. Guards must end in reverse
// order, on the thread that made them.
OVXMLSupport::LoadGuard::LoadGuard()
{
    ensureInitialised();
    auto *state = new ThreadState;
    state->active = true;
    m_previous = t_state;
    t_state = state;
    xmlSetStructuredErrorFunc(nullptr, structuredError);
}

OVXMLSupport::LoadGuard::LoadGuard(const QString &allowedRoot)
    : LoadGuard()
{
    // The canonical path has links and dot segments resolved; it is empty for a folder that does
    // not exist, and then nothing may be loaded.
    const QString canonical = QFileInfo(allowedRoot).canonicalFilePath();
    t_state->filesAllowed = !canonical.isEmpty();
    t_state->root = canonical;
}

OVXMLSupport::LoadGuard::~LoadGuard()
{
    delete t_state;
    t_state = static_cast<ThreadState *>(m_previous);
    // The error callback stays while an outer guard still needs it.
    if (!t_state)
        xmlSetStructuredErrorFunc(nullptr, nullptr);
}

QString OVXMLSupport::LoadGuard::messages() const
{
    // Read from the thread's current state, so the answer is that of the innermost guard.
    return t_state ? t_state->messages : QString();
}

bool OVXMLSupport::LoadGuard::refusedSomething() const
{
    return t_state && t_state->refused;
}

bool OVXMLSupport::LoadGuard::allowsFile(const QString &path)
{
    if (!t_state || !t_state->active || !t_state->filesAllowed)
        return false;
    const QString local = localPathOf(path.toUtf8().constData());
    return !local.isEmpty() && OVSafePath::isInside(t_state->root, local);
}

QString OVXMLSupport::messageOf(const _xmlError *error)
{
    if (!error || !error->message)
        return {};
    QString text = QString::fromUtf8(error->message).trimmed();
    if (error->line > 0)
        text += QStringLiteral(" (line %1)").arg(error->line);
    return text;
}

OVError OVXMLSupport::makeError(int code, const QString &title, const QString &text)
{
    return OVError(OVError::appDomain(), code, title, text);
}

QString OVXMLSupport::toQString(const xmlChar *text)
{
    // Null text gives a null string, so an absent value can still be told from an empty one.
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

QByteArray OVXMLSupport::toUtf8(const QString &text)
{
    return text.toUtf8();
}

// The caller owns the returned document and frees it, usually through an OVXMLTree; null means
// that error has the reason. Empty, oversized or attribute-heavy data is turned away before a
// parser is made.
xmlDocPtr OVXMLSupport::parseSafely(const QByteArray &data, int extraOptions, OVError *error)
{
    ensureInitialised();
    if (data.isEmpty()) {
        OVError::fail(error, makeError(1, QStringLiteral("Invalid XML"), QStringLiteral("The XML data is empty.")));
        return nullptr;
    }
    if (data.size() > kMaximumDataSize) {
        OVError::fail(error, makeError(2, QStringLiteral("Invalid XML"),
                                      QStringLiteral("The XML data is larger than %1 bytes.").arg(kMaximumDataSize)));
        return nullptr;
    }
    if (!OVXMLAttributeBudget::allows(data)) {
        OVError::fail(error, makeError(OVXMLAttributeBudget::errorCode, QStringLiteral("Invalid XML"), OVXMLAttributeBudget::exceededMessage()));
        return nullptr;
    }
    LoadGuard guard; // nothing may be loaded from anywhere
    int options = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | extraOptions;
    // Cleared after extraOptions are merged in, so no caller can switch these on. Without
    // XML_PARSE_NOENT the references stay in the tree for expandInternalEntities() to replace
    // within its budget.
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_HUGE | XML_PARSE_XINCLUDE);
#if LIBXML_VERSION >= 21300
    options |= XML_PARSE_NO_XXE;
#endif
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        OVError::fail(error, makeError(3, QStringLiteral("Invalid XML"), QStringLiteral("Out of memory.")));
        return nullptr;
    }
    // The cast to int cannot overflow, as the size check above stops at 256 MiB.
    xmlDocPtr doc = xmlCtxtReadMemory(context, data.constData(), int(data.size()), nullptr, nullptr, options);
    // A recovering parse can return a tree for broken input, so the tree alone proves nothing.
    if (!doc || !context->wellFormed) {
        QString message = messageOf(xmlCtxtGetLastError(context));
        if (message.isEmpty())
            message = guard.messages();
        if (message.isEmpty())
            message = QStringLiteral("The data is not well-formed XML.");
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
        OVError::fail(error, makeError(4, QStringLiteral("Invalid XML"), message));
    }
    // Freed only now, because the error record read above belongs to the context.
    xmlFreeParserCtxt(context);
    // Expanded here, once, within one budget: every reader of the tree (values, XPath, writing
    // back without the declarations) then sees plain content.
    QString expansionFailure;
    // Data of 1 MiB gets a budget of 1 + 4 = 5 MiB.
    if (doc && !expandInternalEntities(doc, data.size() + kEntityExpansionAllowance, &expansionFailure)) {
        xmlFreeDoc(doc);
        doc = nullptr;
        OVError::fail(error, makeError(5, QStringLiteral("Invalid XML"), expansionFailure));
    }
    return doc;
}

OVXMLTree::~OVXMLTree()
{
    // Parked nodes go before the document, whose dictionary xmlFreeNode() may consult to see which
    // strings it owns. The namespaces go last, since nodes may point to them until then. A
    // borrowed tree has neither document nor loose node to free.
    for (auto it = m_parked.rbegin(); it != m_parked.rend(); ++it)
        xmlFreeNode(*it);
    if (m_loose)
        xmlFreeNode(m_loose);
    if (m_doc)
        xmlFreeDoc(m_doc);
    for (xmlNsPtr ns : m_parkedNamespaces)
        xmlFreeNs(ns);
}

// The tree takes ownership, so a node may be parked only once; a second time would free it twice.
void OVXMLTree::park(xmlNodePtr node)
{
    if (!node)
        return;
    xmlUnlinkNode(node);
    m_parked.push_back(node);
}
