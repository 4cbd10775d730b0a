#include "platform/pdf/OVPDFContentScanner.h"

#include "platform/pdf/OVPDFDocumentCore_p.h"

#include <qpdf/QPDFPageObjectHelper.hh>

class OVPDFContentScannerCallbacks : public QPDFObjectHandle::ParserCallbacks
{
public:
    OVPDFContentScannerCallbacks(OVPDFContentScanner &scanner, std::shared_ptr<OVPDFDocumentCore> core)
        : m_scanner(scanner), m_core(std::move(core))
    {
    }
    void handleObject(QPDFObjectHandle object) override
    {
        if (object.isOperator()) {
            const std::string op = object.getOperatorValue();
            m_scanner.handleOperator(QByteArray(op.data(), qsizetype(op.size())));
        } else if (object.isInlineImage()) {
            m_scanner.m_operands.append(OVPDFObject(m_core, object));
            m_scanner.handleOperator("ID");
        } else {
            m_scanner.m_operands.append(OVPDFObject(m_core, object));
        }
        if (m_scanner.m_stopped)
            terminateParsing();
    }
    void handleEOF() override {}

private:
    OVPDFContentScanner &m_scanner;
    std::shared_ptr<OVPDFDocumentCore> m_core;
};

bool OVPDFContentScanner::scan(const OVPDFObject &pageOrStream)
{
    if (!pageOrStream.isValid())
        return false;
    std::lock_guard<std::recursive_mutex> guard(pageOrStream.core()->mutex);
    m_operands.clear();
    m_stopped = false;
    OVPDFContentScannerCallbacks callbacks(*this, pageOrStream.core());
    QPDFObjectHandle handle = pageOrStream.handle();
    try {
        if (handle.isPageObject())
            QPDFPageObjectHelper(handle).parseContents(&callbacks);
        else if (handle.isStream())
            handle.parseAsContents(&callbacks);
        else
            return false;
    } catch (const std::exception &) {
        // Damage ends the scan; what was scanned stands.
    }
    m_operands.clear();
    return true;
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
