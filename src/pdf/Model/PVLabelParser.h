#pragma once

#include "pdf/Helper/PVOrderedDictionary.h"

#include <QString>

#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class OVPDFDocumentRef;
class PVDocumentProvider;

// The page labels of one document provider (iii, A-4, 12: the catalog's /PageLabels), read once
// into a table page index → label in the order they were made, and the page a typed label names.
// Ranges stop at the page count, whatever the file claims.
class PVLabelParser
{
public:
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    // Numeric parts longer than this are written in decimal digits instead.
    static constexpr int kMaxNumericPartLength = 64;

    explicit PVLabelParser(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    virtual ~PVLabelParser() = default;
    PVOrderedDictionary<quint64, QString> labels();
    void setLabels(const PVOrderedDictionary<quint64, QString> &labels);
    // A new table; none when the provider's document cannot be opened.
    virtual std::optional<PVOrderedDictionary<quint64, QString>> parseDocument();
    // The table of a /PageLabels dictionary for a document of pageCount pages.
    static PVOrderedDictionary<quint64, QString> labelsForPageLabels(const class OVPDFObject &pageLabels, quint64 pageCount);
    QString pageLabelForPage(quint64 page);
    // The page a text names: a label equal to it (ignoring case) first, then the first label that
    // occurs within it, then (partialMatching) the label with the shortest match of it.
    qint64 pageForPageLabel(const QString &text, bool partialMatching);
    static QString romanNumerals(qint64 number);
    static QString letters(qint64 number);
    QString description();

private:
    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    std::mutex m_lock;
    std::optional<PVOrderedDictionary<quint64, QString>> m_labels;
};
