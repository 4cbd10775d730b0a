#pragma once

#include <QColor>
#include <QVariantMap>

// App-wide look values that apply to every control of a kind unless a screen paints one itself
// (what appearance proxies are on other platforms). The theme writes them, and the application
// palette, on every switch; the controls that have a look of their own (rounded views, search
// bars) read them. An invalid colour means "the control's own default". reset() also gives the
// application back the style's own palette.
struct OVAppearance
{
    QColor navigationBarTintColor;
    QColor navigationBarBarTintColor;
    QVariantMap navigationBarTitleTextAttributes;
    QColor searchBarTintColor;
    QColor searchBarBarTintColor;
    QColor searchBarBackgroundColor;
    QColor searchBarBarButtonItemTintColor;
    QColor searchBarTextFieldTintColor;
    QColor searchBarTextFieldTextColor;
    QString searchBarTextFieldPlaceholder;
    QColor tableViewBackgroundColor;
    // Table views and cells made after these are set draw their separators and their selected
    // background in them (the message centre sets them when it is first made).
    QColor tableViewSeparatorColor;
    QColor tableViewCellSelectedBackgroundColor;
    QColor roundedViewBorderColor;
    QColor roundedViewBackgroundColor;

    static OVAppearance &shared();
    // Back to nothing set (tests).
    static void reset();
};
