#include "platform/xml/OVXMLAttributeBudget.h"

#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <QRegularExpression>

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

// An entity's replacement text as the parser stores it: its character references replaced
// (other references stay, as they do in the parser until the entity is used).
QByteArray budgetReplacementText(const QByteArray &literal)
{
    QByteArray out;
    out.reserve(literal.size());
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] == '&' && i + 2 < literal.size() && literal[i + 1] == '#') {
            const qsizetype end = literal.indexOf(';', i + 2);
            if (end > 0 && end - i <= 12) {
                const QByteArray digits = literal.mid(i + 2, end - i - 2);
                bool ok = false;
                const uint code = digits.startsWith('x') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
                if (ok && code > 0 && code <= 0x10FFFF) {
                    budgetAppendUtf8(out, code);
                    i = end;
                    continue;
                }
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

// Whether a declared name belongs to the wide encodings that the first bytes already told.
bool budgetNamesWideEncoding(const QByteArray &name)
{
    const QByteArray upper = name.toUpper();
    return upper.isEmpty() || upper.contains("16") || upper.contains("32") || upper.contains("UCS") || upper.contains("10646")
        || upper.contains("UNICODE");
}

} // namespace

// The document's text in UTF-8 for the scan, fed as the bytes come. A wide encoding (UTF-16,
// UCS-4) is read code unit by code unit, each unit past ASCII standing as one byte of a name;
// any other goes through libxml2's own converter, in runs that end after a ">" or a space (so that
// a character is never cut between two runs).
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
        qsizetype end = pending.size();
        if (!atEnd) {
            if (pending.size() < 4096)
                return;
            end = 0;
            for (qsizetype i = pending.size() - 1; i >= 0 && !end; --i) {
                const char c = pending.at(i);
                if (c == '>' || c == ' ' || c == '\n')
                    end = i + 1;
            }
            if (!end && pending.size() < 1024 * 1024)
                return;
            if (!end)
                end = pending.size();
        }
        xmlBufferPtr in = xmlBufferCreate();
        xmlBufferPtr converted = xmlBufferCreate();
        if (in && converted && xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(pending.constData()), int(end)) == 0) {
            OVXMLSupport::LoadGuard quiet; // the converter's complaints are no one's to read
            const int result = xmlCharEncInFunc(handler, converted, in);
            out.append(reinterpret_cast<const char *>(xmlBufferContent(converted)), xmlBufferLength(converted));
            if (result == -2) {
                // Bytes the converter cannot read: the parser may read on past them in some
                // other way, so the rest counts as the bytes are.
                failed = true;
                out.append(reinterpret_cast<const char *>(xmlBufferContent(in)), xmlBufferLength(in));
                out.append(pending.mid(end));
                end = pending.size();
            }
        }
        xmlBufferFree(in);
        xmlBufferFree(converted);
        pending.remove(0, end);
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
        if (!atEnd && start.startsWith("<?xml") && !start.contains("?>") && start.size() < 1024)
            return true; // the declaration is still to come
        const QByteArray declared = budgetDeclaredEncoding(text);
        // A document labelled UTF-16 whose bytes are not is read as UTF-8 by libxml2.
        if (!budgetNamesUtf8(declared) && !budgetNamesWideEncoding(declared)) {
            if (xmlCharEncodingHandler *handler = xmlFindCharEncodingHandler(declared.constData()))
                decoder = std::make_unique<Decoder>(handler);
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
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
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
                m_state = State::Instruction;
            } else if (c == '/') {
                m_state = State::EndTag;
            } else if (budgetNameStart(c, m_syntax)) {
                m_count = 0;
                m_state = State::ElementName;
            } else if (c != '<') {
                m_state = State::Text;
            }
            break;
        case State::BangPrefix: {
            static constexpr char comment[] = "--";
            static constexpr char cdata[] = "[CDATA[";
            m_prefix.append(c);
            if (m_prefix == comment) {
                m_run = 0;
                m_state = State::Comment;
            } else if (m_prefix == cdata) {
                m_run = 0;
                m_state = State::CData;
            } else if (html && m_prefix != "-") {
                // libxml2's HTML parser knows no CDATA and no internal subset: whatever else "<!"
                // opens ends at the next ">".
                m_state = c == '>' ? State::Text : State::HtmlBogus;
            } else if (!QByteArrayView(comment).startsWith(m_prefix) && !QByteArrayView(cdata).startsWith(m_prefix)) {
                m_state = c == '[' ? State::Subset : c == '>' ? State::Text : State::Declaration;
            }
            break;
        }
        case State::Comment:
        case State::SubsetComment:
            if (c == '-') {
                ++m_run;
            } else {
                if (c == '>' && m_run >= 2)
                    m_state = m_state == State::Comment ? State::Text : State::Subset;
                m_run = 0;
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
        case State::Instruction:
        case State::SubsetInstruction:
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
            break;
        case State::SubsetTagOpen:
            if (c == '!') {
                m_prefix.clear();
                m_state = State::SubsetBang;
            } else if (c == '?') {
                m_run = 0;
                m_state = State::SubsetInstruction;
            } else {
                m_state = State::SubsetMarkup;
            }
            break;
        case State::SubsetBang:
            m_prefix.append(c);
            if (m_prefix == "--") {
                m_run = 0;
                m_state = State::SubsetComment;
            } else if (m_prefix != "-") {
                m_state = c == '>' ? State::Subset : State::SubsetMarkup;
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_literal.clear();
                    m_state = State::SubsetQuoted;
                }
            }
            break;
        case State::SubsetMarkup:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_literal.clear();
                m_state = State::SubsetQuoted;
            } else if (c == '>') {
                m_state = State::Subset;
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
            break;
        case State::ElementName:
            if (budgetSpace(c) || c == '/')
                m_state = State::Between;
            else if (c == '>')
                m_state = State::Text;
            break;
        case State::Between:
        case State::AttributeName:
            if (c == '>') {
                m_state = State::Text;
            } else if (c == '=') {
                m_state = State::AfterEquals;
            } else if (budgetSpace(c) || c == '/') {
                m_state = State::Between;
            } else if (m_state == State::Between) {
                if (c == '"' || c == '\'') {
                    // A value without a name: not well-formed, and no attribute either.
                    m_quote = c;
                    m_state = State::Quoted;
                } else {
                    m_state = State::AttributeName;
                    if (!countAttribute())
                        return false;
                }
            }
            break;
        case State::AfterEquals:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '>') {
                m_state = State::Text;
            } else if (!budgetSpace(c)) {
                m_state = State::Unquoted;
            }
            break;
        case State::Quoted:
            if (c == m_quote)
                m_state = State::Between;
            break;
        case State::Unquoted:
            if (budgetSpace(c))
                m_state = State::Between;
            else if (c == '>')
                m_state = State::Text;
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
