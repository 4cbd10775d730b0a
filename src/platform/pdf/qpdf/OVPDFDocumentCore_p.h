#pragma once

// libqpdf's own smart pointers are not used: its handles come as std::shared_ptr.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "platform/pdf/OVPDFObject.h"

#include <QByteArray>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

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
    std::vector<QPDFObjectHandle> pages;
};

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
