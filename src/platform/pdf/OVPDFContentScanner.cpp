#include "platform/pdf/OVPDFContentScanner.h"

#include "platform/pdf/OVPDFBackend.h"

bool OVPDFContentScanner::fitsBudget(const OVPDFObject &pageOrStream)
{
    if (!pageOrStream.isValid())
        return true;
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
    qint64 page = 0;
    for (const OVPDFObject &stream : std::as_const(streams)) {
        if (stream.type() != OVPDFObjectType::Stream)
            continue;
        qint64 decoded = 0;
        bool over = false;
        OVPDFDataFormat format = OVPDFDataFormat::Raw;
        stream.pipeStreamData(
            [&](const char *, size_t length) {
                decoded += qint64(length);
                over = decoded > kStreamBudget || page + decoded > kPageBudget;
                return !over;
            },
            &format);
        if (over)
            return false;
        page += decoded;
    }
    return true;
}

// The walk itself is the backend's (its callbacks push operands and call handleOperator).
bool OVPDFContentScanner::scan(const OVPDFObject &pageOrStream)
{
    if (!pageOrStream.isValid())
        return false;
    if (!fitsBudget(pageOrStream))
        return true;
    return OVPDFBackend::loaded()->scanContents(pageOrStream, *this);
}

void OVPDFContentScanner::handleOperator(const QByteArray &op)
{
    if (const OVPDFOperatorTable::Callback *callback = m_table.callback(op))
        (*callback)(*this);
    m_operands.clear();
}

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
    if (m_operands.isEmpty() || m_operands.last().type() != OVPDFObjectType::Dictionary)
        return false;
    *dictionary = m_operands.takeLast();
    return true;
}
