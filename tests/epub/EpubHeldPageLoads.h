#pragma once

// The end of a reader page's load, held: a chapter whose page is slower than the test needs.

#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <utility>

// Holds the loads of the reader's pages: each page is caught as the collection first shows it
// (its chapter's load just started), and the end of that load reaches the page only once let go.
class HeldPageLoads : public QObject
{
public:
    HeldPageLoads() { qApp->installEventFilter(this); }
    ~HeldPageLoads() override
    {
        qApp->removeEventFilter(this);
        for (Held &entry : m_pages)
            if (entry.page && entry.page->readerWebView())
                entry.page->readerWebView()->loadFinishedHandler = entry.original;
    }
    // The page has ended its load and holds it.
    bool holds(BookReaderPage *page) const
    {
        const Held *entry = find(page);
        return entry && entry->ended;
    }
    void release(BookReaderPage *page)
    {
        Held *entry = find(page);
        if (!entry)
            return;
        entry->released = true;
        if (const std::optional<bool> ok = std::exchange(entry->ended, std::nullopt))
            entry->original(*ok);
    }
    void releaseAll()
    {
        m_holding = false;
        for (Held &entry : m_pages)
            release(entry.page);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *page = event->type() == QEvent::Show ? qobject_cast<BookReaderPage *>(watched) : nullptr;
        if (!page || !page->readerWebView() || find(page))
            return false;
        m_pages.append(Held{page, page->readerWebView()->loadFinishedHandler, std::nullopt, false});
        page->readerWebView()->loadFinishedHandler = [this, page](bool ok) {
            Held *entry = find(page);
            if (!m_holding || entry->released)
                entry->original(ok);
            else
                entry->ended = ok;
        };
        return false;
    }

private:
    struct Held
    {
        QPointer<BookReaderPage> page;
        std::function<void(bool)> original;
        std::optional<bool> ended;
        bool released = false;
    };
    Held *find(const BookReaderPage *page)
    {
        for (Held &entry : m_pages)
            if (entry.page == page)
                return &entry;
        return nullptr;
    }
    const Held *find(const BookReaderPage *page) const { return const_cast<HeldPageLoads *>(this)->find(page); }
    QList<Held> m_pages;
    bool m_holding = true;
};
