#pragma once

#include "ui/OVNavigationController.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <memory>

class PVNavigationAppearanceSnapshot;
class PVViewController;
class QWidget;

// The look of one reader screen: its tint, its bar style and the bar settings that go with the
// HUD, handed to its own tool bars, to the screens it presents and to the bar of the navigation
// controller it manages while it shows, whose look it puts back as it leaves. The reader owns it
// and tells it when it appears and disappears. Main thread only.
class PVReaderStyle : public QObject
{
    Q_OBJECT
public:
    explicit PVReaderStyle(PVViewController *reader);
    ~PVReaderStyle() override;

    // None by default: the bars and cards take the theme's colours.
    QColor tintColor() const { return m_tintColor; }
    // On a change also restyles the reader's own bars (never other navigation bars of the app).
    void setTintColor(const QColor &color);
    // 0 the default bar, 1 black.
    qint64 navigationBarStyle() const { return m_navigationBarStyle; }
    void setNavigationBarStyle(qint64 style);
    // 1 to 4 set the four bar settings below as one style (2, the default: bars hide with the
    // HUD over a black translucent bar; 4: an opaque default bar that stays); others are kept
    // only. There is no status bar: its setting is kept for callers.
    qint64 statusBarStyleSetting() const { return m_statusBarStyleSetting; }
    void setStatusBarStyleSetting(qint64 setting);
    bool shouldHideStatusBarWithHUD() const { return m_shouldHideStatusBarWithHUD; }
    void setShouldHideStatusBarWithHUD(bool hide) { m_shouldHideStatusBarWithHUD = hide; }
    bool shouldHideNavigationBarWithHUD() const { return m_shouldHideNavigationBarWithHUD; }
    void setShouldHideNavigationBarWithHUD(bool hide) { m_shouldHideNavigationBarWithHUD = hide; }
    bool isTransparentHUD() const { return m_transparentHUD; }
    void setTransparentHUD(bool transparent) { m_transparentHUD = transparent; }
    bool shouldTintPopovers() const { return m_shouldTintPopovers; }
    void setShouldTintPopovers(bool tint) { m_shouldTintPopovers = tint; }
    bool shouldTintAlertView() const { return m_shouldTintAlertView; }
    void setShouldTintAlertView(bool tint) { m_shouldTintAlertView = tint; }
    QColor alertViewTintColor() const { return m_shouldTintAlertView ? m_tintColor : QColor(); }
    // Transparent, untinted or off the tablet idiom: dark with the black bar style; otherwise dark
    // when the tint is darker than 0.6.
    bool isDarkHUD() const;
    // Whether the theme's own cards are dark (the screens inside a card draw in its text colours).
    static bool themeCardIsDark();
    // Hands the reader's look to a screen it presents (a navigation controller's top screen): a
    // screen adopting PVStyleable gets the tint, bar style and translucency and is told whether it
    // shows in a popover.
    void applyStyleToViewController(QWidget *controller, bool inPopover);
    // The reader's look on its own tool bars and on the bar of the navigation controller it manages
    // (style and translucency; the shell's colours stay).
    void updateNavigationBarStyle();
    // The navigation controller whose bar the reader manages while it is on screen: the one that
    // holds it (none for a reader inside another stack screen unless it uses that screen's bar).
    // None once that controller is being destroyed (its children hide on the way, and the reader
    // with them): only a widget remains of it by then.
    OVNavigationController *internalNavigationController() const
    {
        return qobject_cast<OVNavigationController *>(m_internalNavigationController.data());
    }
    // Puts that bar's look back as it was before the reader first came, when the reader leaves the
    // stack or a screen is pushed over it (true by default).
    bool shouldRestoreNavigationBarStyle() const { return m_shouldRestoreNavigationBarStyle; }
    void setShouldRestoreNavigationBarStyle(bool restore) { m_shouldRestoreNavigationBarStyle = restore; }
    // The bar's look as the reader first found it (none before).
    const PVNavigationAppearanceSnapshot *navigationAppearanceSnapshot() const { return m_navigationAppearanceSnapshot.get(); }

    // The reader appears (its bar takes the reader's look) and disappears (the look goes back).
    void prepareNavigationBarForAppearance();
    void restoreNavigationBarOnDisappearance();

private:
    PVViewController *m_reader;
    QColor m_tintColor;
    qint64 m_navigationBarStyle = 1;
    qint64 m_statusBarStyleSetting = 2;
    bool m_shouldHideStatusBarWithHUD = true;
    bool m_shouldHideNavigationBarWithHUD = true;
    bool m_transparentHUD = true;
    bool m_shouldTintPopovers = true;
    bool m_shouldTintAlertView = true;
    // Kept as a widget and cast on use: a pointer of the controller's own type would be formed
    // from a widget whose controller part has already gone.
    QPointer<QWidget> m_internalNavigationController;
    std::unique_ptr<PVNavigationAppearanceSnapshot> m_navigationAppearanceSnapshot;
    bool m_shouldRestoreNavigationBarStyle = true;
};
