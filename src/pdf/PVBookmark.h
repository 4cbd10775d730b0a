#pragma once

#include <QString>
#include <QtGlobal>

// A reader's mark on a page it wants to return to: a go-to action for the page and an optional
// name.
class PVBookmark
{
public:
    PVBookmark() = default;
    explicit PVBookmark(quint64 page, QString name = {}) : m_page(page), m_name(std::move(name)) {}

    quint64 page() const { return m_page; }
    void setPage(quint64 page) { m_page = page; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    bool operator==(const PVBookmark &other) const { return m_page == other.m_page && m_name == other.m_name; }

private:
    quint64 m_page = 0;
    QString m_name;
};
