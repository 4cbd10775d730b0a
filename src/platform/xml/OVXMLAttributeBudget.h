#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A budget of attributes, checked before a parser sees the bytes. libxml2 (and Qt's stream
// reader) compare each new attribute of an element with all earlier ones, so one element with a
// hundred thousand attributes holds a reader for minutes while the file stays small enough for
// every size cap, and many elements of some thousands each add up the same way. Real documents
// carry a few dozen an element; the limits are far above that:
// - at most maximumAttributesPerElement on one element;
// - at most maximumAttributesPerDocument in all (some seconds of a parser's work);
// - at most maximumComparisonsPerDocument comparisons in all, as the parser makes them (each
//   attribute with the earlier ones of its element), about a second of a parser's work. The
//   first attributes of an element (up to cheapAttributesPerElement) cost next to nothing and are
//   not counted here, so a large document of ordinary elements never comes near it.
//
// The count is made on the text the parser reads: an XML document in another encoding than UTF-8
// (by its byte order mark, its first bytes or its declaration) is decoded with libxml2's own
// converters first, and the replacement text of the internal entities the document declares
// (with its character references, as the parser stores it) is counted as the content it becomes
// where it is referenced. HTML is taken as the caller decoded it (see OVHTMLText), with the HTML
// parser's rules for what "<!" and "<?" open.
//
// The scan is one pass and may be fed in pieces (a stream read from a device). It knows comments,
// CDATA sections, processing instructions, the document type declaration with its internal
// subset, end tags and quoted values, so that nothing inside them counts. It is no parser, but
// where libxml2 reads on after an error from another place than the end of such a part, the scan
// does so too: XML's "<" in a value, an end tag or a declaration opens a tag there, "<!" other than
// a comment, CDATA or the document type and "<?" without a target are text, a quote where a name
// belongs ends the tag; a control character (never in well-formed XML, and where libxml2 leaves a
// comment or value) refuses the document. An internal subset that declares attribute lists
// (defaults libxml2 adds to every element of the name) or uses parameter entities (declarations
// libxml2 reads where the scan sees a value) is refused; no document from outside has one. HTML
// is scanned by the HTML parser's rules: script and style hold raw text up to their end tag, a
// comment also ends at "--!>", and its attributes without a value count as well.
// Any thread; one object per stream.
class OVXMLAttributeBudget
{
public:
    static constexpr int maximumAttributesPerElement = 10000;
    static constexpr qint64 maximumAttributesPerDocument = 16000000;
    static constexpr qint64 maximumComparisonsPerDocument = 100000000;
    static constexpr int cheapAttributesPerElement = 32;
    // The code of the error a reader answers with when the budget is exceeded.
    static constexpr int errorCode = 7;

    enum class Syntax : quint8 {
        Xml,
        // Bytes already decoded to UTF-8 for libxml2's HTML parser.
        Html,
    };

    explicit OVXMLAttributeBudget(int limit = maximumAttributesPerElement, Syntax syntax = Syntax::Xml);
    explicit OVXMLAttributeBudget(Syntax syntax) : OVXMLAttributeBudget(maximumAttributesPerElement, syntax) {}
    ~OVXMLAttributeBudget();
    OVXMLAttributeBudget(const OVXMLAttributeBudget &) = delete;
    OVXMLAttributeBudget &operator=(const OVXMLAttributeBudget &) = delete;

    // Scans the next bytes; false once the document so far is past the budget (and from then on).
    bool feed(const char *data, qsizetype size);
    bool feed(const QByteArray &data) { return feed(data.constData(), data.size()); }
    // Scans what was held back to learn the encoding (a text shorter than its declaration).
    bool finish();
    bool exceeded() const { return m_exceeded; }
    int limit() const { return m_limit; }

    // Whether the whole of data stays within the default budget.
    static bool allows(const QByteArray &data, Syntax syntax = Syntax::Xml);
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
        HtmlBogus,      // "<!..." other than a comment in HTML: up to the next ">"
        HtmlBogusAttribute, // a quote where HTML wants an attribute's name: up to a space or ">"
        RawText,        // the text of an HTML script or style element, up to its end tag
    };
    struct Totals
    {
        qint64 attributes = 0;
        qint64 comparisons = 0;
    };
    struct Decoder;

    OVXMLAttributeBudget(int limit, Syntax syntax, Totals *totals);
    bool scan(const char *data, qsizetype size);
    bool decideEncoding(bool atEnd);
    bool countAttribute();
    bool scanLiteral();

    int m_limit;
    Syntax m_syntax;
    bool m_exceeded = false;
    bool m_decided = false;
    State m_state = State::Text;
    int m_count = 0;      // attributes of the current start tag
    char m_quote = 0;     // the quote that ends the current value
    int m_run = 0;        // dashes or brackets seen at the end of a comment or CDATA section
    QByteArray m_prefix;  // what followed "<!" so far
    QByteArray m_head;    // the first bytes, held until the encoding is known
    QByteArray m_literal; // the quoted literal of a declaration in the internal subset so far
    QByteArray m_name;    // the start of the current element's name, lower case (HTML)
    QByteArray m_rawEnd;  // "</script" or "</style" while in an HTML element's raw text
    int m_rawMatched = 0; // how much of m_rawEnd was seen last
    bool m_slash = false; // the start tag so far ends in "/"
    bool m_commentBang = false; // "--!" seen at the end of an HTML comment
    bool m_instructionStart = false; // right after "<?"
    Totals m_ownTotals;
    Totals *m_totals;
    std::unique_ptr<Decoder> m_decoder;
    // Counts the bytes as they are, for a wide text that declares an encoding of another kind.
    std::unique_ptr<OVXMLAttributeBudget> m_shadow;
};
