/*
 * Walks PDF content streams and gives operator callbacks their operands, after checking that the
 * work stays within budgets. scan() first calls measure(), which decodes the streams piece by
 * piece and can run them through a small tokenizer that counts operators and string bytes. If the
 * result does not fit, the scan is skipped and the measure kept; otherwise the backend walks the
 * content and calls handleOperator(). A callback takes its operands from m_operands with the pop
 * methods, last one first, and the stack is emptied before the next operator.
 */
#include "platform/pdf/OVPDFContentScanner.h"

#include "platform/pdf/OVPDFBackend.h"

namespace {

// Counts the operators and the string bytes of content-stream text as it comes, piece by piece:
// a token of regular characters that is no number, name or keyword object is an operator. An
// inline image's data (from "ID" to "EI") is skipped.
class OVPDFContentCounter
{
public:
    void feed(const char *data, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            take(static_cast<unsigned char>(data[i]));
    }
    void finish() { endToken(); }
    qint64 operations = 0;
    qint64 glyphs = 0;

private:
    // The state outlives a call of feed(), so a token, string or image may be split between pieces
    // at any byte.
    enum class State { Between, Token, Literal, Hex, Comment, ImageData };

    static bool isSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }
    static bool isDelimiter(unsigned char c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
    }

    void endToken()
    {
        if (m_state != State::Token)
            return;
        m_state = State::Between;
        const unsigned char first = static_cast<unsigned char>(m_token.isEmpty() ? 0 : m_token.at(0));
        // The first character decides: -1.5 and .5 are numbers, Tj is an operator. Names leave
        // here too, so /ID never starts image data.
        if (m_token.isEmpty() || m_name || (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.')
            return;
        if (m_token == "true" || m_token == "false" || m_token == "null")
            return;
        ++operations;
        if (m_token == "ID") {
            m_state = State::ImageData;
            m_imageTail = 0;
        }
    }

    void take(unsigned char c)
    {
        switch (m_state) {
        case State::Literal:
            if (m_escaped) {
                m_escaped = false;
            } else if (c == '\\') {
                m_escaped = true;
            } else if (c == '(') {
                ++m_depth;
            } else if (c == ')' && --m_depth == 0) {
                m_state = State::Between;
                return;
            }
            // Counts bytes as written, without the outer parentheses: (a\(b) adds 4, the backslash
            // among them, and (a(b)c) adds 5.
            ++glyphs;
            return;
        case State::Hex:
            if (m_lastWasAngle && c == '<') {
                // "<<" opens a dictionary.
                m_lastWasAngle = false;
                m_state = State::Between;
                return;
            }
            m_lastWasAngle = false;
            // Two digits make one byte, counted at the first of them, so an odd last digit counts
            // as well: <48656> adds 3.
            if (c == '>')
                m_state = State::Between;
            else if (!isSpace(c))
                m_hexDigits = !m_hexDigits, glyphs += m_hexDigits ? 1 : 0;
            return;
        case State::Comment:
            if (c == '\n' || c == '\r')
                m_state = State::Between;
            return;
        // m_imageTail is how much of the end mark has matched, 4 being all of it. An x after white
        // space and "EI" sets it back to 0, and the data goes on.
        case State::ImageData:
            // White space, "EI", white space (or the end) ends the data.
            m_imageTail = (m_imageTail == 0 && isSpace(c)) ? 1 : (m_imageTail == 1 && c == 'E') ? 2 : (m_imageTail == 2 && c == 'I') ? 3
                        : (m_imageTail == 3 && (isSpace(c) || isDelimiter(c))) ? 4 : isSpace(c) ? 1 : 0;
            if (m_imageTail == 4) {
                ++operations;
                m_state = State::Between;
                // The byte after "EI" is content again: a "(" here opens a string.
                take(c);
            }
            return;
        case State::Token:
            if (!isSpace(c) && !isDelimiter(c)) {
                if (m_token.size() < 16)
                    m_token.append(char(c));
                return;
            }
            // The byte that ends a token may start the next one, as "(" does in "Tj(", so it goes
            // on to the checks below. After "ID" it is dropped as the separator before the image
            // data.
            endToken();
            if (m_state == State::ImageData)
                return;
            break;
        case State::Between:
            break;
        }
        if (isSpace(c))
            return;
        if (c == '(') {
            m_state = State::Literal;
            m_depth = 1;
            m_escaped = false;
        } else if (c == '<') {
            // A hex string, or a dictionary when another "<" follows.
            m_lastWasAngle = true;
            m_state = State::Hex;
            m_hexDigits = false;
            return;
        } else if (c == '%') {
            m_state = State::Comment;
        } else if (c == '/') {
            m_state = State::Token;
            m_token.clear();
            m_name = true;
        } else if (isDelimiter(c)) {
            // Brackets and ">" of a dictionary's end.
        } else {
            m_state = State::Token;
            m_token.clear();
            m_token.append(char(c));
            m_name = false;
        }
    }

    State m_state = State::Between;
    QByteArray m_token;
    bool m_name = false;
    bool m_escaped = false;
    bool m_hexDigits = false;
    // The "<" just read opened a hex string: one more makes it a dictionary.
    bool m_lastWasAngle = false;
    int m_depth = 0;
    int m_imageTail = 0;
};

}

OVPDFContentScanner::Measure OVPDFContentScanner::measure(const OVPDFObject &pageOrStream, bool countOperations)
{
    Measure measure;
    if (!pageOrStream.isValid())
        return measure;
    QList<OVPDFObject> streams;
    if (pageOrStream.type() == OVPDFObjectType::Stream) {
        streams << pageOrStream;
    } else {
        const OVPDFObject contents = pageOrStream.dictionaryValue("Contents");
        if (contents.type() == OVPDFObjectType::Stream)
            streams << contents;
        else if (contents.type() == OVPDFObjectType::Array)
            for (qint64 i = 0; i < contents.count().value_or(0); ++i)
                streams << contents.arrayItem(i);
    }
    // The streams of a page are one content stream, cut anywhere.
    OVPDFContentCounter counter;
    for (const OVPDFObject &stream : std::as_const(streams)) {
        if (stream.type() != OVPDFObjectType::Stream)
            continue;
        qint64 decoded = 0;
        OVPDFDataFormat format = OVPDFDataFormat::Raw;
        stream.pipeStreamData(
            [&](const char *data, size_t length) {
                decoded += qint64(length);
                // The piece that crosses a budget is not counted, and the false returned below
                // asks the decoder to stop, so a small stream that expands hugely is not decoded
                // to its end.
                measure.overBytes = decoded > kStreamBudget || measure.bytes + decoded > kPageBudget;
                if (!measure.overBytes && countOperations)
                    counter.feed(data, length);
                return !measure.overBytes;
            },
            &format);
        // Here bytes covers just the earlier streams, and the operator and glyph counts are still
        // 0.
        if (measure.overBytes)
            return measure;
        measure.bytes += decoded;
        // Keeps the tokens of two streams apart: "q" ending one and "Q" starting the next count as
        // 2 operators, not as one "qQ". It also gives a final "EI" the white space that closes an
        // image.
        counter.feed(" ", 1);
    }
    counter.finish();
    measure.operations = counter.operations;
    measure.glyphs = counter.glyphs;
    return measure;
}

// The walk itself is the backend's (its callbacks push operands and call handleOperator).
bool OVPDFContentScanner::scan(const OVPDFObject &pageOrStream)
{
    if (!pageOrStream.isValid())
        return false;
    // Beyond what a page can show, the scan stops before it starts: the reader would decode the
    // whole stream into memory first, and the scan would go through all of it.
    m_skipped = Measure();
    m_skippedForBudget = false;
    const Measure measured = measure(pageOrStream);
    if (!measured.fits()) {
        m_skipped = measured;
        // A skip returns true like a scan that ran; this flag tells them apart.
        m_skippedForBudget = true;
        return true;
    }
    m_operations = 0;
    return OVPDFBackend::loaded()->scanContents(pageOrStream, *this);
}

void OVPDFContentScanner::handleOperator(const QByteArray &op)
{
    // The operator that reaches the budget still runs. Later ones lose their operands and call
    // nothing, since the count keeps growing.
    if (++m_operations > kOperationBudget) {
        m_operands.clear();
        m_stopped = true;
        return;
    }
    if (const OVPDFOperatorTable::Callback *callback = m_table.callback(op))
        (*callback)(*this);
    // Done for operators without a callback too; operands left here would be popped by the next
    // operator.
    m_operands.clear();
}

// Takes an operand of any type from the end of the stack: for "5 7 Td" the first pop gives 7, the
// second 5.
bool OVPDFContentScanner::popObject(OVPDFObject *object)
{
    if (m_operands.isEmpty())
        return false;
    *object = m_operands.takeLast();
    return true;
}

bool OVPDFContentScanner::popNumber(double *value)
{
    if (m_operands.isEmpty())
        return false;
    // Read before it is removed: an operand of another type stays on the stack and *value is
    // unchanged, so the callback can try a different pop.
    const std::optional<double> number = m_operands.last().numberValue();
    if (!number)
        return false;
    m_operands.removeLast();
    *value = *number;
    return true;
}

bool OVPDFContentScanner::popInteger(qint64 *value)
{
    if (m_operands.isEmpty())
        return false;
    const std::optional<qint64> number = m_operands.last().integerValue();
    if (!number)
        return false;
    m_operands.removeLast();
    *value = *number;
    return true;
}

bool OVPDFContentScanner::popName(QByteArray *name)
{
    if (m_operands.isEmpty())
        return false;
    const std::optional<QByteArray> value = m_operands.last().nameValue();
    if (!value)
        return false;
    m_operands.removeLast();
    *name = *value;
    return true;
}

bool OVPDFContentScanner::popString(QByteArray *bytes)
{
    if (m_operands.isEmpty())
        return false;
    // The string's bytes, not the decoded text of textString(): in shown text their meaning
    // depends on the font.
    const std::optional<QByteArray> value = m_operands.last().stringBytes();
    if (!value)
        return false;
    m_operands.removeLast();
    *bytes = *value;
    return true;
}

bool OVPDFContentScanner::popArray(OVPDFObject *array)
{
    if (m_operands.isEmpty() || m_operands.last().type() != OVPDFObjectType::Array)
        return false;
    *array = m_operands.takeLast();
    return true;
}

bool OVPDFContentScanner::popDictionary(OVPDFObject *dictionary)
{
    // The type is checked first because takeLast() would lose an operand that is no dictionary.
    if (m_operands.isEmpty() || m_operands.last().type() != OVPDFObjectType::Dictionary)
        return false;
    *dictionary = m_operands.takeLast();
    return true;
}
