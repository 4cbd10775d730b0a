#pragma once

#include "platform/pdf/OVPDFObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>

class OVPDFContentScanner;

// The table of content-stream operators a scan reacts to: operator name (as written in the
// stream, "Tj", "TJ", "BT", "'") → callback. Operators without an entry only clear the operands.
class OVPDFOperatorTable
{
public:
    using Callback = std::function<void(OVPDFContentScanner &scanner)>;
    void setCallback(const QByteArray &op, Callback callback) { m_callbacks.insert(op, std::move(callback)); }
    const Callback *callback(const QByteArray &op) const
    {
        auto it = m_callbacks.constFind(op);
        return it == m_callbacks.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QByteArray, Callback> m_callbacks;
};

// Walks the content stream of a page (or of a form XObject) and calls the table's callback for
// each operator with its operands on the scanner's stack, as a PDF content-stream scanner does.
// Operands left after a callback are dropped. Inline images come through the operator "ID" with
// the image as the one operand. A damaged stream ends the scan at the damage.
//
// Thread contract: one scan runs on one thread; the file's lock is held for the whole scan, so
// callbacks must not wait for other threads that read the same file.
class OVPDFContentScanner
{
public:
    // How many decoded bytes one content stream, and all of a page's streams together, may take.
    // Readers decode a stream whole before they parse it, so a small file that inflates to
    // gigabytes would take that much memory: beyond the budget a page counts as empty.
    static constexpr qint64 kStreamBudget = qint64(64) << 20;
    static constexpr qint64 kPageBudget = qint64(128) << 20;
    // What a page may ask to be drawn: operators, and glyphs (bytes of the strings it shows). A
    // few megabytes can ask for millions of each, and drawing or reading them takes memory by
    // the operation, far beyond what a page can show: beyond these a page is drawn empty and its
    // text stops there.
    static constexpr qint64 kOperationBudget = 2'000'000;
    static constexpr qint64 kGlyphBudget = 250'000;

    // What a page's contents ask for, counted as they are decoded, without holding them (without
    // countOperations only the bytes).
    struct Measure
    {
        qint64 bytes = 0;
        qint64 operations = 0;
        qint64 glyphs = 0;
        // Decoding stopped: the bytes alone are beyond their budget.
        bool overBytes = false;
        bool fits() const { return !overBytes && operations <= kOperationBudget && glyphs <= kGlyphBudget; }
    };
    static Measure measure(const OVPDFObject &pageOrStream, bool countOperations = true);

    explicit OVPDFContentScanner(const OVPDFOperatorTable &table) : m_table(table) {}

    // Whether a page dictionary's /Contents, or a content stream, decodes within the budgets on
    // bytes, operations and glyphs. Decoding stops at the budget on bytes, and the bytes are only
    // counted.
    static bool fitsBudget(const OVPDFObject &pageOrStream) { return measure(pageOrStream).fits(); }

    // Scans a page dictionary's /Contents (a stream or an array of streams) or a content stream;
    // one beyond the budgets is scanned as empty (skippedForBudget), and the scan stops at
    // the budget on operations (a form drawn many times adds up). False when nothing could be
    // scanned.
    bool scan(const OVPDFObject &pageOrStream);
    // Ends the current scan after the running callback.
    void stop() { m_stopped = true; }
    // Whether the last scan was skipped as beyond the budgets, and what the contents asked for.
    bool skippedForBudget() const { return m_skippedForBudget; }
    const Measure &skippedMeasure() const { return m_skipped; }

    // Operand stack access for callbacks: pops the last operand; false when there is none or it
    // is of another type.
    bool popObject(OVPDFObject *object);
    bool popNumber(double *value);
    bool popInteger(qint64 *value);
    bool popName(QByteArray *name);
    bool popString(QByteArray *bytes);
    bool popArray(OVPDFObject *array);
    bool popDictionary(OVPDFObject *dictionary);
    qsizetype operandCount() const { return m_operands.size(); }

private:
    friend class OVPDFContentScannerCallbacks;
    void handleOperator(const QByteArray &op);

    const OVPDFOperatorTable &m_table;
    QList<OVPDFObject> m_operands;
    bool m_stopped = false;
    qint64 m_operations = 0;
    bool m_skippedForBudget = false;
    Measure m_skipped;
};
