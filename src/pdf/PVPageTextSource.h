#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <functional>
#include <memory>

// The text of a PDF file page by page, as the full-text index reads it: a page count and one
// page's text. Nothing else of the PDF framework is needed to index a document.
//
// A source is made by open and used on one thread at a time; it may be made and used on any
// thread. It reads pages with the framework's text parser (fonts shared across the pages of the
// file).
class PVPageTextSource
{
public:
    virtual ~PVPageTextSource() = default;

    virtual int pageCount() const = 0;
    // The text of the page (from 0); empty for a page without text or out of range.
    virtual QString textForPage(int pageIndex) = 0;
    // Lets the source drop what it cached for pages already read (long documents).
    virtual void releaseCachedPages() {}

    // Error codes of open.
    static constexpr int ErrorCannotOpen = 1;
    static constexpr int ErrorEncrypted = 2;
    static constexpr int ErrorDamaged = 3;

    // A source over the file; null with the error when the file is missing, encrypted or damaged.
    static std::unique_ptr<PVPageTextSource> open(const QString &path, OVError *error = nullptr);
};
