#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// An X server with a screen of the app's size (Xvfb, with its GLX by Mesa's software renderer), on
// the first free display number from a base of this process's own. A window of the app on it is
// driven from outside, through the server's input (xdotool), so what is clicked is what the window
// shows there.
class TestXServer
{
public:
    TestXServer();
    ~TestXServer();
    TestXServer(const TestXServer &) = delete;
    TestXServer &operator=(const TestXServer &) = delete;

    // ":N", or empty when no server could be started.
    QString display() const { return m_display; }

    // xdotool's answer (its standard output, trimmed), or nothing when it failed.
    std::optional<QString> xdotool(const QStringList &arguments) const;
    // What the last xdotool that failed said.
    std::string lastError() const { return m_lastError.toStdString(); }
    // The visible top-level window of that title (none: 0).
    qulonglong window(const QString &title) const;
    QSize windowSize(qulonglong window) const;
    // A press and release of the left button at a point of the window, through the server's input.
    // The window of a title is looked up for each, the last one mapped: the app's window is made
    // anew when its first view that draws with OpenGL comes (the news page, on such a display).
    bool click(const QString &title, QPoint point) const;
    // A press of the left button at one point of the window, moves in a few steps to another, and
    // the release there.
    bool drag(const QString &title, QPoint from, QPoint to) const;
    // Keys (xdotool's names, "ctrl+q") to the window of that title, given the keyboard focus first.
    bool key(const QString &title, const QString &keys) const;
    // What the screen shows.
    QImage grab(const QString &file) const;

private:
    QProcess m_server;
    QString m_display;
    mutable QString m_lastError;
};
