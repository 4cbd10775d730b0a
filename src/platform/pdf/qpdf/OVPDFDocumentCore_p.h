#pragma once

// libqpdf's own smart pointers are not used: its handles come as std::shared_ptr.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "platform/pdf/OVPDFObject.h"

#include <QByteArray>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// The parsed file behind a platform document, shared by the document and every object and page
// taken from it, so none of them outlives the parse. libqpdf resolves objects lazily and is not
// thread-safe: every touch of qpdf or of a handle from it holds mutex. Bytes read from memory are
// kept here, since libqpdf reads them in place as long as the parse lives.
struct OVPDFDocumentCore
{
    mutable std::recursive_mutex mutex;
    QByteArray data;
    std::unique_ptr<QPDF> qpdf;
    // Pages are found lazily: walking a long page tree resolves every page object, which is most
    // of the open's cost. Until the tree is walked, pageCount is what the root's /Count states
    // (once it proved plausible) and a page is found by going down /Kids by the kids' /Count;
    // pages found so are kept in descended. When a descent meets a node whose kids do not add up
    // to its /Count, or every page is needed, the tree is walked and pages holds the list: from
    // then on the tree's count is the count. Every member below is touched with mutex held,
    // except the two atomics, which may be read without it.
    mutable std::vector<QPDFObjectHandle> pages;
    mutable std::map<qint64, QPDFObjectHandle> descended;
    mutable std::atomic<bool> pagesWalked = false;
    mutable std::atomic<qint64> pageCount = 0;
    // Set when libqpdf refused the walked tree (a loop, a node reached twice) and pages holds
    // the pages the tree reaches instead.
    mutable std::atomic<bool> pageTreeBroken = false;
    // Set once such a tree was replaced by a plain one over those pages (for the rasteriser).
    mutable bool pageTreeMended = false;
};

// The core's page (1-based) as above, walking the tree when it must; an uninitialised handle
// outside the document. Call with the core's mutex held.
QPDFObjectHandle ovQpdfPage(const OVPDFDocumentCore &core, qint64 pageNumber);
// Walks the whole page tree once (each node once, as libqpdf's own walk or, where that refuses
// the tree, the pages it reaches) and makes its list the core's pages. Call with the mutex held.
void ovQpdfWalkPages(const OVPDFDocumentCore &core);

static_assert(sizeof(QPDFObjectHandle) <= sizeof(std::shared_ptr<void>)
                  && alignof(QPDFObjectHandle) <= alignof(std::shared_ptr<void>),
              "OVPDFObject keeps a libqpdf handle in place");

// The backend's way into an object: the handle kept in its storage, alive while it has a core.
struct OVPDFObjectAccess
{
    // An object of the core for the handle; invalid for an uninitialised handle.
    static OVPDFObject make(const std::shared_ptr<OVPDFDocumentCore> &core, const QPDFObjectHandle &handle)
    {
        OVPDFObject object;
        if (!core || !handle.isInitialized())
            return object;
        new (object.m_handleStorage) QPDFObjectHandle(handle);
        object.m_core = core;
        return object;
    }
    // Only for an object with a core; hold the core's mutex while using it.
    static QPDFObjectHandle &handle(const OVPDFObject &object) { return *handleIn(object.m_handleStorage); }
    static QPDFObjectHandle *handleIn(void *storage) { return std::launder(reinterpret_cast<QPDFObjectHandle *>(storage)); }
    static const QPDFObjectHandle *handleIn(const void *storage)
    {
        return std::launder(reinterpret_cast<const QPDFObjectHandle *>(storage));
    }
};
