#pragma once

#include <QByteArray>
#include <QList>

class OVManagedObjectContext;
class OVNews;

// The news document the news page reads: "news.json" beside "newsticker.html" in the news-ticker
// folder, {"news": [...]} with one object per shown item ("id", "header" {"encoded": false,
// "content": title}, "message" {"encoded": true, "content": Base64 of the content's UTF-8},
// "fixed", "validity", "expiration", "created", "modified"; dates "yyyy-MM-dd HH:mm:ss" in UTC,
// a missing one "").
namespace OVNewsPageDocument {

// The items shown, in display order: those with a title or a content, by ascending sortOrder
// (none counts as 0), then the later modified last version first, one with such a date before
// one without. Stable.
QList<OVNews *> shownNews(const QList<OVNews *> &news);
QByteArray documentForNews(const QList<OVNews *> &news);
// Writes the document of the context's news (on its queue) over "news.json", atomically; with no
// stored news the file is left as it is. A file that holds the document already is not written
// again. False when the file does not hold the document (no news, or the write failed); changed,
// when given, says whether the file's bytes changed.
bool writeNewsDocument(OVManagedObjectContext *context, bool *changed = nullptr);
QString documentPath();
QString pagePath();

} // namespace OVNewsPageDocument
