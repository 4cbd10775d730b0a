#pragma once

#include "module/OVModuleObject.h"

#include <QString>
#include <optional>

// Which document a document module's screen opens, and where: a search text, a zero-based page
// or a chapter. Always made with the document and its fields together.
class OVModuleObjectDocumentation : public OVModuleObject
{
public:
    struct Fields
    {
        std::optional<QString> searchText;
        std::optional<int> page;
        std::optional<QString> chapterName;
        std::optional<QString> chapterId;
        std::optional<QString> chapterFileName;
    };

    OVModuleObjectDocumentation(OVManagedObject *document, Fields fields) : OVModuleObject(document), m_fields(std::move(fields)) {}

    // The fields as a link gives them ("searchtext", "page" counted from one, "chaptername",
    // "chapterid", "chapterfile"); the chapter fields only for links that name a file inside the
    // document.
    static Fields fieldsFromQueryDictionary(const QVariantMap &query, bool withChapter);
    // Links count pages from one, the object from zero; a missing or unreadable value is none.
    static std::optional<int> pageFromLinkValue(const QVariant &value);

    const std::optional<QString> &searchText() const { return m_fields.searchText; }
    void setSearchText(const std::optional<QString> &value) { m_fields.searchText = value; }
    const std::optional<int> &page() const { return m_fields.page; }
    void setPage(const std::optional<int> &value) { m_fields.page = value; }
    const std::optional<QString> &chapterName() const { return m_fields.chapterName; }
    void setChapterName(const std::optional<QString> &value) { m_fields.chapterName = value; }
    const std::optional<QString> &chapterId() const { return m_fields.chapterId; }
    void setChapterId(const std::optional<QString> &value) { m_fields.chapterId = value; }
    const std::optional<QString> &chapterFileName() const { return m_fields.chapterFileName; }
    void setChapterFileName(const std::optional<QString> &value) { m_fields.chapterFileName = value; }

private:
    Fields m_fields;
};
