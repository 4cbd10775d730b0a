#pragma once

#include <QString>
#include <functional>

// One button of a standard alert: its title, its role and what a tap does (may be empty).
struct OVAlertAction
{
    enum class Style { Default = 0, Cancel = 1, Destructive = 2 };

    QString title;
    Style style = Style::Default;
    std::function<void()> handler;

    static OVAlertAction actionWithTitle(const QString &title, Style style, std::function<void()> handler = {})
    {
        return OVAlertAction{title, style, std::move(handler)};
    }
};
