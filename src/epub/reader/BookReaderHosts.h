#pragma once

#include "epub/model/BRBook.h"
#include "epub/reader/BookReaderConfig.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <functional>

class QObject;

// What the reader's logic needs of its screens (the container, the reading centre, a chapter
// page and its web view, the audio player). The screens implement these; logic never includes
// them. Each host names the QObject that stands for it, so the reader object can hold it weakly.

class BookReaderWebViewHost
{
public:
    virtual ~BookReaderWebViewHost() = default;
    // Runs a page script call; the completion, when given, gets the script's answer as text.
    virtual void runScript(const QString &script, std::function<void(const QString &answer)> completion = {}) = 0;
    // The scroll offset of the chapter's content.
    virtual QPointF contentOffset() const = 0;
};

class BookReaderPageHost
{
public:
    virtual ~BookReaderPageHost() = default;
    virtual BookReaderWebViewHost *webView() const = 0;
};

class BookReaderCenterHost
{
public:
    virtual ~BookReaderCenterHost() = default;
    virtual BookReaderPageHost *currentPage() const = 0;
    // The chapter shown, counted from 1.
    virtual qint64 currentPageNumber() const = 0;
    // The centre is still bringing the chapter to the stored position: the position shown is
    // not the reader's yet and saving it would overwrite the stored one.
    virtual bool isRestoringPosition() const { return false; }
    // What finds the current place again at another page size, saved beside its offsets:
    // "pageWidth" and "pageHeight" (the page's size), "pageOffsetRate" (the share of the
    // chapter) and, when the page has told it, "pagePassage" (the passage at the top).
    virtual QVariantMap placeDetails() const { return {}; }
    virtual void setScrollDirection(BookReaderScrollDirection direction) = 0;
    // Night mode changed: the centre re-colours its page indicator, bars, scrubber and
    // collection background (animated where it can), then calls done.
    virtual void applyNightMode(bool nightMode, const QColor &collectionBackground, std::function<void()> done) = 0;
};

class BookReaderContainerHost
{
public:
    virtual ~BookReaderContainerHost() = default;
    virtual QObject *hostObject() = 0;
    virtual BookReaderConfig *readerConfig() const = 0;
    virtual BRBookRef book() const = 0;
    virtual BookReaderCenterHost *centerViewController() const = 0;
};

class BookReaderAudioPlayerHost
{
public:
    virtual ~BookReaderAudioPlayerHost() = default;
    virtual QObject *hostObject() = 0;
    virtual void stop(bool immediate) = 0;
};
