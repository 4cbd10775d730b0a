#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// The module behind one tab of the classic shell.
enum class MainTabKind : std::uint8_t {
    home = 0,
    briefings = 1,
    documentation = 2,
    eForms = 3,
    applications = 4,
    notices = 5,
    memo = 6,
    confirmation = 7,
    transfer = 8,
    webLinks = 9,
};

// One row of the ten-tab table: the item's tag names the module throughout the shell.
struct MainTabDefinition
{
    qint64 tag = 0;
    QString title;
    QString iconName;
    MainTabKind kind = MainTabKind::home;

    // The ten tabs in tab order. The memo tab carries tag 10 although it is the seventh.
    static const QList<MainTabDefinition> &allTabs();
};
