#pragma once

#include <QAction>
#include <QImage>
#include <QString>

#include <functional>

// An entry of the page's edit menus that carries its own block: choosing it runs that block and
// no other (two items whose titles differ only in case or punctuation stay apart). An item with an
// image shows the image in place of its title (tinted white unless its colours are kept) and its
// title starts with an invisible marker. Main thread.
class PVMenuItem : public QAction
{
    Q_OBJECT
public:
    PVMenuItem(const QString &title, std::function<void()> block, const QString &identifier = QString(), QObject *parent = nullptr)
        : PVMenuItem(title, QImage(), std::move(block), identifier, false, parent)
    {
    }
    PVMenuItem(const QString &title, const QImage &image, std::function<void()> block, const QString &identifier,
               bool allowImageColors = false, QObject *parent = nullptr);

    // The two zero-width characters in front of the title of an item with an image.
    static QString imageMarker() { return QStringLiteral("\uFEFF\u200B"); }
    // The menu selector name an item's title gives: "pv_performMenuItem_" and the title's letters
    // and digits, lower-cased.
    static QString selectorNameForTitle(const QString &title);

    QString identifier() const { return m_identifier; }
    QString customSelector() const { return m_selector; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image, bool allowImageColors = false);
    void performBlock() const
    {
        if (m_block)
            m_block();
    }
    QString description() const;

private:
    QString m_identifier;
    QString m_selector;
    QImage m_image;
    std::function<void()> m_block;
};
