#include "platform/xml/OVXMLAttributeBudget.h"

namespace {

bool budgetSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A byte that can open an element name: a letter, "_", ":" or any byte of a multi-byte character.
bool budgetNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

} // namespace

bool OVXMLAttributeBudget::feed(const char *data, qsizetype size)
{
    if (m_exceeded)
        return false;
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
            } else if (budgetNameStart(c)) {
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
        case State::Instruction:
        case State::SubsetInstruction:
            if (c == '>' && m_run == 1)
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
                    m_state = State::SubsetQuoted;
                }
            }
            break;
        case State::SubsetMarkup:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::SubsetQuoted;
            } else if (c == '>') {
                m_state = State::Subset;
            }
            break;
        case State::SubsetQuoted:
            if (c == m_quote)
                m_state = State::SubsetMarkup;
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
                    if (++m_count > m_limit) {
                        m_exceeded = true;
                        return false;
                    }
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

bool OVXMLAttributeBudget::allows(const QByteArray &data)
{
    OVXMLAttributeBudget budget;
    return budget.feed(data);
}

QString OVXMLAttributeBudget::exceededMessage(int limit)
{
    return QStringLiteral("An element has more than %1 attributes.").arg(limit);
}
