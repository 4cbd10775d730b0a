#pragma once

#include <QByteArray>
#include <QString>

// A budget of attributes per element, checked on the raw bytes before a parser sees them.
// libxml2 (and Qt's stream reader) compare each new attribute of an element with all earlier
// ones, so one element with a hundred thousand attributes holds a reader for minutes while
// the file stays small enough for every size cap. Real documents carry a few dozen; the
// default limit is far above that.
//
// The scan is one pass over the bytes and may be fed in pieces (a stream read from a device).
// It knows comments, CDATA sections, processing instructions, the document type declaration
// with its internal subset, end tags and quoted values, so that nothing inside them counts; it
// is no parser and does not judge whether the bytes are well-formed. HTML's attributes without
// a value count as well. Any thread; one object per stream.
class OVXMLAttributeBudget
{
public:
    static constexpr int maximumAttributesPerElement = 10000;
    // The code of the error a reader answers with when the budget is exceeded.
    static constexpr int errorCode = 7;

    explicit OVXMLAttributeBudget(int limit = maximumAttributesPerElement) : m_limit(limit) {}

    // Scans the next bytes; false once any element so far had more attributes than the limit
    // (and from then on).
    bool feed(const char *data, qsizetype size);
    bool feed(const QByteArray &data) { return feed(data.constData(), data.size()); }
    bool exceeded() const { return m_exceeded; }
    int limit() const { return m_limit; }

    // Whether the whole of data stays within the default budget.
    static bool allows(const QByteArray &data);
    // The text a reader reports for bytes past the budget.
    static QString exceededMessage(int limit = maximumAttributesPerElement);

private:
    enum class State : quint8 {
        Text,
        TagOpen,        // after "<"
        BangPrefix,     // after "<!", telling a comment and CDATA from a declaration
        Comment,
        CData,
        Instruction,    // "<?...?>"
        Declaration,    // "<!DOCTYPE ...>" outside its internal subset
        DeclarationQuoted,
        Subset,         // inside the internal subset's brackets
        SubsetTagOpen,
        SubsetBang,
        SubsetComment,
        SubsetInstruction,
        SubsetMarkup,   // "<!ENTITY ...>" and the like
        SubsetQuoted,
        EndTag,
        ElementName,
        Between,        // between attributes
        AttributeName,
        AfterEquals,
        Quoted,
        Unquoted,
    };

    int m_limit;
    bool m_exceeded = false;
    State m_state = State::Text;
    int m_count = 0;      // attributes of the current start tag
    char m_quote = 0;     // the quote that ends the current value
    int m_run = 0;        // dashes or brackets seen at the end of a comment or CDATA section
    QByteArray m_prefix;  // what followed "<!" so far
};
