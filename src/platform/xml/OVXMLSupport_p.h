#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>

#include <memory>
#include <vector>

// Shared plumbing of the XML layer: one-time library set-up, the external-entity policy that
// keeps parsers off the network and out of the file system, error collection, and the owner
// record that keeps a libxml2 tree alive while any wrapper points into it.
namespace OVXMLSupport {

// Initialises libxml2 and libxslt once per process and installs the entity loader below.
void ensureInitialised();

// What libxml2 may load while a guard is alive on this thread (DTDs, external entities,
// stylesheet imports, document()): nothing at all, or local files under one folder. Outside
// any guard the loader refuses network addresses and behaves as libxml2's own otherwise.
class LoadGuard
{
public:
    LoadGuard();                                   // nothing may be loaded
    explicit LoadGuard(const QString &allowedRoot); // local files under allowedRoot only
    ~LoadGuard();
    LoadGuard(const LoadGuard &) = delete;
    LoadGuard &operator=(const LoadGuard &) = delete;

    // Messages that libxml2 and libxslt reported on this thread while the guard was alive.
    QString messages() const;
    // Whether a stylesheet tried something it may not do (write, make a folder, use the
    // network, read outside the allowed folder) while the guard was alive.
    bool refusedSomething() const;
    static bool allowsFile(const QString &path);

private:
    void *m_previous = nullptr;
};

// The printf-style error callback that libxslt calls; gathers into the thread's guard.
void genericErrorHandler(void *context, const char *format, ...);

// Text of libxml2's own error record.
QString messageOf(const _xmlError *error);

OVError makeError(int code, const QString &title, const QString &text);

QString toQString(const xmlChar *text);
QByteArray toUtf8(const QString &text);
inline const xmlChar *xc(const QByteArray &bytes) { return reinterpret_cast<const xmlChar *>(bytes.constData()); }

// The biggest XML text accepted from outside.
constexpr qint64 kMaximumDataSize = qint64(256) * 1024 * 1024;

// What references to internal entities may add to one document, over all of them together, on
// top of the document's own size (a text of 4 MiB, or nodes of that worth).
constexpr qint64 kEntityExpansionAllowance = qint64(4) * 1024 * 1024;

// Parses outside bytes: no network, no DTD loading, no external entity, no huge mode. References
// to internal entities are replaced by what they stand for within one budget for the document
// (its size plus kEntityExpansionAllowance); a document that needs more does not parse. Bytes
// with an element of more attributes than OVXMLAttributeBudget allows are refused unread.
xmlDocPtr parseSafely(const QByteArray &data, int extraOptions, OVError *error);

// Replaces the references to the document's internal entities, in content and attribute values,
// by their expansion, spending at most budget; false, with the reason, past it or when an entity
// cannot be expanded. References to external or undeclared entities stay as they are.
bool expandInternalEntities(xmlDocPtr doc, qint64 budget, QString *failure);

} // namespace OVXMLSupport

// Owns one libxml2 tree: a document, or a node that belongs to no document. Wrappers hold it
// shared, so nodes stay valid while any wrapper refers to them. Nodes taken out of the tree are
// parked here and freed with it instead of at once, for the same reason.
class OVXMLTree
{
public:
    explicit OVXMLTree(xmlDocPtr doc) : m_doc(doc) {}
    explicit OVXMLTree(xmlNodePtr looseNode) : m_loose(looseNode) {}
    // A tree that belongs to someone else (a stream reader's partial tree): nothing is freed here.
    struct Borrowed
    {
    };
    explicit OVXMLTree(Borrowed) {}
    ~OVXMLTree();
    OVXMLTree(const OVXMLTree &) = delete;
    OVXMLTree &operator=(const OVXMLTree &) = delete;

    xmlDocPtr doc() const { return m_doc; }
    xmlNodePtr looseNode() const { return m_loose; }
    // Unlinks node from its parent and keeps it until the tree goes.
    void park(xmlNodePtr node);
    // Keeps a namespace declaration taken off its element (nodes may still refer to it).
    void parkNamespace(xmlNsPtr ns) { m_parkedNamespaces.push_back(ns); }

private:
    xmlDocPtr m_doc = nullptr;
    xmlNodePtr m_loose = nullptr;
    std::vector<xmlNodePtr> m_parked;
    std::vector<xmlNsPtr> m_parkedNamespaces;
};
