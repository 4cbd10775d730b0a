/*
 * Runs libqpdf's content stream parser over a page or a stream and hands what it finds to a
 * scanner. Each operand is wrapped with the document's core and pushed on the scanner's stack; an
 * operator then goes to the scanner, which finds its operands there.
 */
#include "platform/pdf/qpdf/OVQpdfBackend.h"

#include "platform/pdf/OVPDFContentScanner.h"
#include "platform/pdf/qpdf/OVPDFDocumentCore_p.h"

#include <qpdf/QPDFPageObjectHelper.hh>

// libqpdf's content parser feeding a scanner: operands onto its stack, operators to its table.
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
            // Inline image data comes as an object of its own, so it is pushed as an operand and
            // ID is called for it here.
            m_scanner.m_operands.append(OVPDFObjectAccess::make(m_core, object));
            m_scanner.handleOperator("ID");
        } else {
            m_scanner.m_operands.append(OVPDFObjectAccess::make(m_core, object));
        }
        // Checked after each object, so a stop asked for by a handler takes effect before the next
        // one is parsed.
        if (m_scanner.m_stopped)
            terminateParsing();
    }
    void handleEOF() override {}
    void begin()
    {
        m_scanner.m_operands.clear();
        m_scanner.m_stopped = false;
    }
    void end() { m_scanner.m_operands.clear(); }

private:
    OVPDFContentScanner &m_scanner;
    std::shared_ptr<OVPDFDocumentCore> m_core;
};

bool OVQpdfBackend::scanContents(const OVPDFObject &pageOrStream, OVPDFContentScanner &scanner)
{
    // The mutex is recursive: a handler may read its operands through the backend, which locks the
    // same core again on this thread.
    std::lock_guard<std::recursive_mutex> guard(pageOrStream.core()->mutex);
    OVPDFContentScannerCallbacks callbacks(scanner, pageOrStream.core());
    callbacks.begin();
    QPDFObjectHandle handle = OVPDFObjectAccess::handle(pageOrStream);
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
    callbacks.end();
    return true;
}

