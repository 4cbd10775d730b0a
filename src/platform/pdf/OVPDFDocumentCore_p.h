#pragma once

// libqpdf's own smart pointers are not used: its handles come as std::shared_ptr.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <mutex>
#include <vector>

// The parsed file behind a platform document, shared by the document and every object and page
// taken from it, so none of them outlives the parse. libqpdf resolves objects lazily and is not
// thread-safe: every touch of qpdf or of a handle from it holds mutex.
struct OVPDFDocumentCore
{
    std::recursive_mutex mutex;
    std::unique_ptr<QPDF> qpdf;
    std::vector<QPDFObjectHandle> pages;
};
