#pragma once

// What the font and player menus need of the reading centre when they close: its navigation bar
// coloured for the current night mode and its bars shown again. The centre implements it next to
// BookReaderCenterHost; the menus find it on the reader object's readerCenter.
class BookReaderMenuCenterHost
{
public:
    virtual ~BookReaderMenuCenterHost() = default;
    virtual void configureNavBar() = 0;
    virtual void setBarsHidden(bool hidden) = 0;
};
