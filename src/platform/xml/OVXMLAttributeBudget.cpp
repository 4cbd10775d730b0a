#include "platform/xml/OVXMLAttributeBudget.h"

#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <QRegularExpression>

#include <cctype>

namespace {

bool budgetSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A byte that can open an element name: a letter, "_", ":" or any byte of a multi-byte character
// (and "." for the HTML parser, which takes it too).
bool budgetNameStart(char c, OVXMLAttributeBudget::Syntax syntax)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80
        || (u == '.' && syntax == OVXMLAttributeBudget::Syntax::Html);
}

void budgetAppendUtf8(QByteArray &out, uint code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

bool budgetXmlChar(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD)
        || (code >= 0x10000 && code <= 0x10FFFF);
}

// An entity's replacement text as the parser stores it: its character references replaced, read
// as libxml2 reads them (any number of digits, a lower-case "x" for hexadecimal), other references
// left as they are until the entity is used.
QByteArray budgetReplacementText(const QByteArray &literal)
{
    QByteArray out;
    out.reserve(literal.size());
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] == '&' && i + 2 < literal.size() && literal[i + 1] == '#') {
            const bool hex = literal[i + 2] == 'x';
            qsizetype at = i + (hex ? 3 : 2);
            uint code = 0;
            bool digits = false;
            for (; at < literal.size(); ++at) {
                const char c = literal[at];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                digits = true;
                code = qMin<uint>(code * (hex ? 16 : 10) + uint(digit), 0x110000);
            }
            if (digits && at < literal.size() && literal[at] == ';' && budgetXmlChar(code)) {
                budgetAppendUtf8(out, code);
                i = at;
                continue;
            }
        }
        out.append(literal[i]);
    }
    return out;
}

// The encoding a declaration at the start of the text names, if any.
QByteArray budgetDeclaredEncoding(QByteArrayView text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (!text.startsWith("<?xml"))
        return {};
    const qsizetype end = text.indexOf("?>");
    text = text.first(end < 0 ? qMin<qsizetype>(text.size(), 1024) : end);
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(text.data(), text.size()));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

bool budgetNamesUtf8(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower.isEmpty() || lower == "utf-8" || lower == "utf8";
}

// The names libxml2 leaves a text read as its first bytes told for: any other name switches to
// that name's converter, wide or not.
bool budgetNamesUtf16(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower == "utf-16" || lower == "utf16";
}

// Where libxml2 switches to a declared encoding: right after the quote that ends its name.
qsizetype budgetEncodingSwitch(QByteArrayView text)
{
    const qsizetype bom = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    text = text.sliced(bom);
    if (!text.startsWith("<?xml"))
        return -1;
    const qsizetype end = text.indexOf("?>");
    text = text.first(end < 0 ? qMin<qsizetype>(text.size(), 1024) : end);
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*([\"'])[^\"']*([\"'])"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(text.data(), text.size()));
    return match.hasMatch() ? bom + match.capturedEnd(0) : -1;
}

// Whether a declared name belongs to the wide encodings that the first bytes already told.
bool budgetNamesWideEncoding(const QByteArray &name)
{
    const QByteArray upper = name.toUpper();
    return upper.isEmpty() || upper.contains("16") || upper.contains("32") || upper.contains("UCS") || upper.contains("10646")
        || upper.contains("UNICODE");
}

} // namespace

// The document's text in UTF-8 for the scan, fed as the bytes come. A wide encoding (UTF-16,
// UCS-4) told by the first bytes is read code unit by code unit, each unit past ASCII standing as
// one byte of a name; any other goes through libxml2's own converter.
struct OVXMLAttributeBudget::Decoder
{
    int unit = 0;       // 2 or 4 for a wide encoding, 0 for the converter
    bool bigEndian = false;
    xmlCharEncodingHandler *handler = nullptr;
    QByteArray pending; // bytes not yet decoded
    bool failed = false;

    Decoder(int u, bool big) : unit(u), bigEndian(big) {}
    explicit Decoder(xmlCharEncodingHandler *h) : handler(h) {}
    ~Decoder()
    {
        if (handler)
            xmlCharEncCloseFunc(handler);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Decodes what can be of the pending bytes (all of them at the end) into out.
    void decode(QByteArray &out, bool atEnd)
    {
        if (unit) {
            const qsizetype whole = pending.size() / unit * unit;
            out.reserve(whole / unit);
            const auto *bytes = reinterpret_cast<const unsigned char *>(pending.constData());
            for (qsizetype i = 0; i < whole; i += unit) {
                quint32 value = 0;
                for (int k = 0; k < unit; ++k)
                    value |= quint32(bytes[i + k]) << (8 * (bigEndian ? unit - 1 - k : k));
                out.append(value < 0x80 ? char(value) : char(0x80));
            }
            pending.remove(0, whole);
            return;
        }
        if (!atEnd && pending.size() < 4096)
            return;
        // The converter takes what it can and leaves a character cut at the end of the piece
        // (and what would not fit its output) in its input, which stays for the next piece.
        xmlBufferPtr in = xmlBufferCreate();
        xmlBufferPtr converted = xmlBufferCreate();
        if (in && converted && xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(pending.constData()), int(pending.size())) == 0) {
            OVXMLSupport::LoadGuard quiet; // the converter's complaints are no one's to read
            for (;;) {
                const int before = xmlBufferLength(in);
                const int result = xmlCharEncInFunc(handler, converted, in);
                out.append(reinterpret_cast<const char *>(xmlBufferContent(converted)), xmlBufferLength(converted));
                xmlBufferEmpty(converted);
                if (result == -2) {
                    // Bytes the converter cannot read: the parser may read on past them in some
                    // other way, so the rest counts as the bytes are.
                    failed = true;
                    out.append(reinterpret_cast<const char *>(xmlBufferContent(in)), xmlBufferLength(in));
                    xmlBufferEmpty(in);
                    break;
                }
                if (xmlBufferLength(in) == 0 || xmlBufferLength(in) == before)
                    break;
            }
            pending = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(in)), xmlBufferLength(in));
            if (atEnd) {
                out.append(pending);
                pending.clear();
            }
        }
        xmlBufferFree(in);
        xmlBufferFree(converted);
    }
};

OVXMLAttributeBudget::OVXMLAttributeBudget(int limit, Syntax syntax)
    : OVXMLAttributeBudget(limit, syntax, nullptr)
{
}

OVXMLAttributeBudget::OVXMLAttributeBudget(int limit, Syntax syntax, Totals *totals)
    : m_limit(limit)
    , m_syntax(syntax)
    , m_decided(syntax == Syntax::Html || totals)
    , m_totals(totals ? totals : &m_ownTotals)
{
}

OVXMLAttributeBudget::~OVXMLAttributeBudget() = default;

bool OVXMLAttributeBudget::feed(const char *data, qsizetype size)
{
    if (m_exceeded)
        return false;
    if (!m_decided) {
        m_head.append(data, size);
        return decideEncoding(false);
    }
    if (m_shadow && !m_shadow->feed(data, size))
        m_exceeded = true;
    if (!m_decoder || m_decoder->failed)
        return !m_exceeded && scan(data, size);
    // In pieces, so that a large text is never held twice.
    constexpr qsizetype piece = 64 * 1024;
    QByteArray decoded;
    for (qsizetype at = 0; at < size && !m_exceeded; at += piece) {
        const qsizetype length = qMin(piece, size - at);
        if (m_decoder->failed) {
            scan(data + at, length);
            continue;
        }
        m_decoder->pending.append(data + at, length);
        decoded.clear();
        m_decoder->decode(decoded, false);
        scan(decoded.constData(), decoded.size());
    }
    return !m_exceeded;
}

bool OVXMLAttributeBudget::finish()
{
    if (!m_exceeded && !m_decided)
        decideEncoding(true);
    if (!m_exceeded && m_decoder && !m_decoder->failed) {
        QByteArray decoded;
        m_decoder->decode(decoded, true);
        scan(decoded.constData(), decoded.size());
    }
    if (!m_exceeded && m_shadow && !m_shadow->finish())
        m_exceeded = true;
    return !m_exceeded;
}

// As libxml2 decides: the first four bytes tell a wide encoding (UTF-16, UCS-4) or EBCDIC, and
// otherwise the declaration names the encoding; a text that declares none is UTF-8.
bool OVXMLAttributeBudget::decideEncoding(bool atEnd)
{
    if (m_head.size() < 4 && !atEnd)
        return true;
    const auto *head = reinterpret_cast<const unsigned char *>(m_head.constData());
    const xmlCharEncoding detected = xmlDetectCharEncoding(head, int(qMin<qsizetype>(m_head.size(), 4)));
    std::unique_ptr<Decoder> decoder;
    switch (detected) {
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
        decoder = std::make_unique<Decoder>(2, detected == XML_CHAR_ENCODING_UTF16BE);
        break;
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
        decoder = std::make_unique<Decoder>(4, detected == XML_CHAR_ENCODING_UCS4BE);
        break;
    case XML_CHAR_ENCODING_EBCDIC:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412:
        if (xmlCharEncodingHandler *handler = xmlGetCharEncodingHandler(detected))
            decoder = std::make_unique<Decoder>(handler);
        break;
    default: {
        const QByteArrayView text(m_head);
        const QByteArrayView start = text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
        const bool declarationToCome = start.startsWith("<?xml") ? !start.contains("?>") && start.size() < 1024
                                                                 : QByteArrayView("<?xml").startsWith(start);
        if (!atEnd && declarationToCome)
            return true;
        const QByteArray declared = budgetDeclaredEncoding(text);
        // A document labelled UTF-16 whose bytes are not is read as UTF-8 by libxml2; any other
        // name (UTF-16LE, UCS-2, UCS-4, UTF-32 as much as a single-byte one) switches to its
        // converter from the end of the name on, the declaration's start read as it is.
        const qsizetype switchAt = budgetEncodingSwitch(text);
        if (!budgetNamesUtf8(declared) && !budgetNamesUtf16(declared) && switchAt > 0) {
            if (xmlCharEncodingHandler *handler = xmlFindCharEncodingHandler(declared.constData())) {
                // Owned from here on: a converter libxml2 made for the name is closed even when
                // the declaration's start already exceeds the budget.
                auto converter = std::make_unique<Decoder>(handler);
                m_decided = true;
                QByteArray held = std::move(m_head);
                m_head = QByteArray();
                if (!scan(held.constData(), switchAt))
                    return false;
                m_decoder = std::move(converter);
                return feed(held.constData() + switchAt, held.size() - switchAt);
            }
        }
        break;
    }
    }
    m_decided = true;
    QByteArray held = std::move(m_head);
    m_head = QByteArray();
    if (decoder && decoder->unit) {
        // A wide text may declare an encoding of another kind, which libxml2 then switches to
        // after its first line: the rest is also counted as the bytes it is then.
        Decoder probe(decoder->unit, decoder->bigEndian);
        probe.pending = held.left(1024);
        QByteArray start;
        probe.decode(start, true);
        if (!budgetNamesWideEncoding(budgetDeclaredEncoding(start))) {
            m_shadow = std::unique_ptr<OVXMLAttributeBudget>(new OVXMLAttributeBudget(m_limit, Syntax::Xml));
            m_shadow->m_decided = true;
        }
    }
    m_decoder = std::move(decoder);
    return feed(held.constData(), held.size());
}

bool OVXMLAttributeBudget::countAttribute()
{
    ++m_count;
    ++m_totals->attributes;
    if (m_count > cheapAttributesPerElement)
        m_totals->comparisons += m_count - 1;
    if (m_count > m_limit || m_totals->attributes > maximumAttributesPerDocument
        || m_totals->comparisons > maximumComparisonsPerDocument) {
        m_exceeded = true;
        return false;
    }
    return true;
}

// The text of an entity is content where the entity is referenced: its elements count.
bool OVXMLAttributeBudget::scanLiteral()
{
    const QByteArray text = budgetReplacementText(m_literal);
    m_literal.clear();
    if (!text.contains('<'))
        return true;
    OVXMLAttributeBudget inner(m_limit, Syntax::Xml, m_totals);
    if (!inner.scan(text.constData(), text.size()) || inner.m_exceeded) {
        m_exceeded = true;
        return false;
    }
    return true;
}

bool OVXMLAttributeBudget::scan(const char *data, qsizetype size)
{
    if (m_exceeded)
        return false;
    const bool html = m_syntax == Syntax::Html;
    const bool xml = !html;
    auto refuse = [this] {
        m_exceeded = true;
        return false;
    };
    // The end of a start tag: HTML's script and style elements go on in raw text.
    auto endStartTag = [&] {
        m_state = State::Text;
        if (html && !m_slash && (m_name == "script" || m_name == "style")) {
            m_rawEnd = "</" + m_name;
            m_rawMatched = 0;
            m_state = State::RawText;
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        const auto u = static_cast<unsigned char>(c);
        if (xml && u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return refuse();
        switch (m_state) {
        case State::Text:
            if (c == '<')
                m_state = State::TagOpen;
            break;
        case State::TagOpen:
            if (c == '!') {
                m_prefix.clear();
                m_state = State::BangPrefix;
            } else if (c == '?') {
                m_run = 0;
                m_instructionStart = true;
                m_state = State::Instruction;
            } else if (c == '/') {
                m_state = State::EndTag;
            } else if (budgetNameStart(c, m_syntax)) {
                m_count = 0;
                m_slash = false;
                m_name = QByteArray(1, char(std::tolower(u)));
                m_state = State::ElementName;
            } else if (c != '<') {
                m_state = State::Text;
            }
            break;
        case State::BangPrefix: {
            static constexpr char comment[] = "--";
            static constexpr char cdata[] = "[CDATA[";
            static constexpr char doctype[] = "DOCTYPE";
            m_prefix.append(c);
            if (m_prefix == comment) {
                m_run = 0;
                m_commentBang = false;
                m_state = State::Comment;
            } else if (m_prefix == cdata) {
                m_run = 0;
                m_state = State::CData;
            } else if (html && m_prefix != "-") {
                // libxml2's HTML parser knows no CDATA and no internal subset: whatever else "<!"
                // opens ends at the next ">".
                m_state = c == '>' ? State::Text : State::HtmlBogus;
            } else if (m_prefix == doctype) {
                m_state = State::Declaration;
            } else if (!QByteArrayView(comment).startsWith(m_prefix) && !QByteArrayView(cdata).startsWith(m_prefix)
                       && !QByteArrayView(doctype).startsWith(m_prefix)) {
                // No name of an element: libxml2 reads on from here as text.
                m_state = c == '<' ? State::TagOpen : State::Text;
            }
            break;
        }
        case State::Comment:
        case State::SubsetComment:
            if (c == '-') {
                ++m_run;
                m_commentBang = false;
            } else if (html && c == '!' && m_run >= 2 && !m_commentBang) {
                m_commentBang = true;
            } else {
                if (c == '>' && m_run >= 2)
                    m_state = m_state == State::Comment ? State::Text : State::Subset;
                m_run = 0;
                m_commentBang = false;
            }
            break;
        case State::CData:
            if (c == ']') {
                ++m_run;
            } else {
                if (c == '>' && m_run >= 2)
                    m_state = State::Text;
                m_run = 0;
            }
            break;
        case State::HtmlBogus:
            if (c == '>')
                m_state = State::Text;
            break;
        case State::HtmlBogusAttribute:
            if (c == '>')
                endStartTag();
            else if (budgetSpace(c))
                m_state = State::Between;
            break;
        case State::RawText: {
            const char expected = m_rawEnd.at(m_rawMatched);
            if (char(std::tolower(u)) == expected) {
                if (++m_rawMatched == m_rawEnd.size())
                    m_state = State::EndTag;
            } else {
                m_rawMatched = c == '<' ? 1 : 0;
            }
            break;
        }
        case State::Instruction:
        case State::SubsetInstruction:
            if (m_instructionStart) {
                m_instructionStart = false;
                // Without a target libxml2 reads on after "<?" as text.
                if (xml && m_state == State::Instruction && !budgetNameStart(c, m_syntax)) {
                    m_state = c == '<' ? State::TagOpen : State::Text;
                    break;
                }
            }
            // An HTML instruction ends at the first ">".
            if (c == '>' && (m_run == 1 || html))
                m_state = m_state == State::Instruction ? State::Text : State::Subset;
            m_run = c == '?' ? 1 : 0;
            break;
        case State::Declaration:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::DeclarationQuoted;
            } else if (c == '[') {
                m_state = State::Subset;
            } else if (c == '>') {
                m_state = State::Text;
            } else if (c == '<') {
                m_state = State::TagOpen;
            }
            break;
        case State::DeclarationQuoted:
            if (c == m_quote)
                m_state = State::Declaration;
            break;
        case State::Subset:
            if (c == ']')
                m_state = State::Declaration;
            else if (c == '<')
                m_state = State::SubsetTagOpen;
            else if (c == '%')
                return refuse(); // a parameter entity's reference
            break;
        case State::SubsetTagOpen:
            if (c == '!') {
                m_prefix.clear();
                m_state = State::SubsetBang;
            } else if (c == '?') {
                m_run = 0;
                m_state = State::SubsetInstruction;
            } else if (budgetNameStart(c, m_syntax)) {
                // No declaration: libxml2 leaves the subset and reads an element from here.
                m_count = 0;
                m_state = State::ElementName;
            } else {
                m_state = State::Text;
            }
            break;
        case State::SubsetBang:
            if (c == '-' && (m_prefix.isEmpty() || m_prefix == "-")) {
                m_prefix.append(c);
                if (m_prefix == "--") {
                    m_run = 0;
                    m_state = State::SubsetComment;
                }
                break;
            }
            if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && m_prefix != "-" && m_prefix.size() < 16) {
                m_prefix.append(c);
                break;
            }
            if (m_prefix == "ATTLIST")
                return refuse();
            m_state = State::SubsetMarkup;
            --i; // the character is the declaration's
            break;
        case State::SubsetMarkup:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_literal.clear();
                m_state = State::SubsetQuoted;
            } else if (c == '>') {
                m_state = State::Subset;
            } else if (c == '%') {
                return refuse(); // a parameter entity's declaration or reference
            } else if (c == '<') {
                m_state = State::TagOpen;
            }
            break;
        case State::SubsetQuoted:
            if (c == m_quote) {
                m_state = State::SubsetMarkup;
                if (!scanLiteral())
                    return false;
            } else {
                m_literal.append(c);
            }
            break;
        case State::EndTag:
            if (c == '>')
                m_state = State::Text;
            else if (xml && c == '<')
                m_state = State::TagOpen;
            break;
        case State::ElementName:
            if (budgetSpace(c) || c == '/') {
                m_slash = c == '/';
                m_state = State::Between;
            } else if (c == '>') {
                endStartTag();
            } else if (xml && c == '<') {
                m_state = State::TagOpen;
            } else if (m_name.size() < 8) {
                m_name.append(char(std::tolower(u)));
            }
            break;
        case State::Between:
        case State::AttributeName:
            if (c == '>') {
                endStartTag();
            } else if (c == '=') {
                m_slash = false;
                m_state = State::AfterEquals;
            } else if (budgetSpace(c) || c == '/') {
                m_slash = c == '/';
                m_state = State::Between;
            } else if (xml && c == '<') {
                m_state = State::TagOpen;
            } else if (m_state == State::Between) {
                m_slash = false;
                if (c == '"' || c == '\'') {
                    // A value without a name: libxml2's XML parser ends the tag here and reads on
                    // as text; its HTML parser passes over it up to a space.
                    m_state = html ? State::HtmlBogusAttribute : State::Text;
                } else {
                    m_state = State::AttributeName;
                    if (!countAttribute())
                        return false;
                }
            } else {
                m_slash = false;
            }
            break;
        case State::AfterEquals:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '>') {
                endStartTag();
            } else if (xml && c == '<') {
                m_state = State::TagOpen;
            } else if (!budgetSpace(c)) {
                m_state = State::Unquoted;
            }
            break;
        case State::Quoted:
            if (c == m_quote)
                m_state = State::Between;
            else if (xml && c == '<')
                m_state = State::TagOpen; // where libxml2 reads on after the error
            break;
        case State::Unquoted:
            if (budgetSpace(c))
                m_state = State::Between;
            else if (c == '>')
                endStartTag();
            else if (xml && c == '<')
                m_state = State::TagOpen;
            break;
        }
    }
    return true;
}

bool OVXMLAttributeBudget::allows(const QByteArray &data, Syntax syntax)
{
    OVXMLAttributeBudget budget(syntax);
    return budget.feed(data) && budget.finish();
}

QString OVXMLAttributeBudget::exceededMessage(int limit)
{
    return QStringLiteral("An element has more than %1 attributes, or the document more than its budget of attributes.").arg(limit);
}
