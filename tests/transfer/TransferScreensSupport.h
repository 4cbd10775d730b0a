#pragma once

#include "support/TestWait.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

// A person's input on the transfer area's screens, delivered through the application: shared by
// the file list, folder and picker tests.
namespace TransferScreens {

inline void mouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget *widget, const QPoint &at)
{
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline void click(QWidget *widget) { click(widget, widget->rect().center()); }

// Until the cell stands where its list lays the row out (a turn of the event loop after a reload).
inline void waitUntilInPlace(OVTableView *table, QWidget *cell)
{
    TestWait::until([&] {
        const QModelIndex index = table->indexAt(cell->geometry().center());
        return index.isValid() && table->indexWidget(index) == cell && table->visualRect(index).topLeft() == cell->geometry().topLeft();
    });
}

// A reload while the test waits (the folder's monitor seeing a change) makes new cells: the row's
// cell is looked up again until it stands in place.
inline void tapRow(OVTableView *table, int section, int row)
{
    OVTableCell *cell = nullptr;
    TestWait::until([&] {
        cell = table->cellForRowAtIndexPath(OVIndexPath(section, row));
        if (!cell)
            return false;
        const QModelIndex index = table->indexAt(cell->geometry().center());
        return index.isValid() && table->indexWidget(index) == cell && table->visualRect(index).topLeft() == cell->geometry().topLeft();
    });
    ASSERT_NE(cell, nullptr) << "no cell at " << section << "/" << row;
    click(table->viewport(), cell->mapTo(table->viewport(), cell->rect().center()));
}

inline void swipeLeft(OVTableView *table, int section, int row)
{
    OVTableCell *cell = table->cellForRowAtIndexPath(OVIndexPath(section, row));
    ASSERT_NE(cell, nullptr);
    waitUntilInPlace(table, cell);
    QWidget *viewport = table->viewport();
    const QPoint from = cell->mapTo(viewport, QPoint(cell->width() - 40, cell->height() / 2));
    const QPoint to = from - QPoint(140, -2);
    mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The bar button of a screen's navigation item, as the bar shows it.
inline QWidget *barButton(QWidget *screen, QAction *item)
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(screen);
    if (!navigation || !item)
        return nullptr;
    navigation->navigationBar()->layout()->activate();
    return navigation->widgetForBarButtonItem(item);
}

inline void tapBarButton(QWidget *screen, QAction *item)
{
    QWidget *button = nullptr;
    TestWait::until([&] { return (button = barButton(screen, item)) && button->isVisible(); });
    ASSERT_NE(button, nullptr) << "no bar button " << (item ? item->objectName().toStdString() : std::string());
    EXPECT_GE(button->height(), 44) << item->objectName().toStdString();
    EXPECT_GE(button->width(), 44) << item->objectName().toStdString();
    click(button);
}

// Grabs the widget in the night and the day theme (to ORVANTA_SCREENSHOT_DIR when set); the two
// pictures must differ.
inline void grabBothThemes(QWidget *widget, const QString &name)
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    QImage shots[2];
    int index = 0;
    for (const bool day : {false, true}) {
        if (day != manager->isDayMode())
            manager->nextTheme();
        QCoreApplication::processEvents();
        shots[index] = widget->grab().toImage();
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            shots[index].save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, day ? QStringLiteral("day") : QStringLiteral("night"))));
        ++index;
    }
    EXPECT_NE(shots[0], shots[1]) << name.toStdString();
}

}
