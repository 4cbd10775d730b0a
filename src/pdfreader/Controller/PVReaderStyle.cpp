// The reader screen's look: its tint and bar style on its own tool bars, on the screens it
// presents and on the navigation bar it manages while it shows.
#include "pdfreader/Controller/PVReaderStyle.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Helper/PVColor.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVNavigationAppearanceSnapshot.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVStyleable.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVFadeTransition.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

namespace {

// The screen of the stack that is the reader or holds it.
QWidget *presentationStackScreen(const OVNavigationController *navigation, const QWidget *reader)
{
    if (!navigation)
        return nullptr;
    for (QWidget *screen : navigation->viewControllers())
        if (screen == reader || screen->isAncestorOf(reader))
            return screen;
    return nullptr;
}

} // namespace

PVReaderStyle::PVReaderStyle(PVViewController *reader) : QObject(reader), m_reader(reader)
{
}

PVReaderStyle::~PVReaderStyle() = default;

void PVReaderStyle::applyStyleToViewController(QWidget *controller, bool inPopover)
{
    // A stack hands the look to the screen on top; its own bar keeps the theme's colours.
    if (auto *navigation = qobject_cast<OVNavigationController *>(controller))
        controller = navigation->topViewController();
    auto *styleable = dynamic_cast<PVStyleable *>(controller);
    if (!styleable)
        return;
    styleable->setTintColor(m_tintColor);
    styleable->setBarStyle(m_navigationBarStyle);
    styleable->setBarTranslucent(m_transparentHUD);
    styleable->setInPopover(inPopover);
    styleable->setShouldTintToolbarButtons(inPopover);
    styleable->setShouldTintPopovers(true);
    styleable->setShouldTintAlertView(m_shouldTintAlertView);
}

bool PVReaderStyle::isDarkHUD() const
{
    if (m_transparentHUD || !m_tintColor.isValid() || !OVIsPadIdiom())
        return m_navigationBarStyle == 1;
    return PVColor::fromQColor(m_tintColor).brightness() < 0.6;
}

bool PVReaderStyle::themeCardIsDark()
{
    // The screens inside a card draw in the theme's text colours: a dark card suits only a theme
    // whose own cards are dark.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor card = theme ? theme->colorForName(QStringLiteral("popoverMenuColor")) : QColor();
    return card.isValid() && PVColor::fromQColor(card).brightness() < 0.5;
}

void PVReaderStyle::setTintColor(const QColor &color)
{
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    updateNavigationBarStyle();
}

void PVReaderStyle::setNavigationBarStyle(qint64 style)
{
    if (style == m_navigationBarStyle)
        return;
    m_navigationBarStyle = style;
    updateNavigationBarStyle();
}

void PVReaderStyle::setStatusBarStyleSetting(qint64 setting)
{
    m_statusBarStyleSetting = setting;
    if (setting < 1 || setting > 4)
        return;
    m_shouldHideStatusBarWithHUD = setting == 2 || (setting == 1 && !OVIsPadIdiom());
    m_transparentHUD = setting != 4;
    m_shouldHideNavigationBarWithHUD = setting != 4;
    setNavigationBarStyle(setting == 4 ? 0 : 1);
}

void PVReaderStyle::updateNavigationBarStyle()
{
    // The tint goes only to the reader's own bars: the colours of the navigation bar it sits in
    // belong to the shell and its theme. That bar takes the reader's style and translucency while
    // the reader shows (put back as it leaves).
    if (OVNavigationController *navigation = internalNavigationController()) {
        navigation->setBarStyle(int(m_navigationBarStyle));
        navigation->setTranslucent(m_transparentHUD);
    }
    for (PVTransparentToolbar *toolbar : {m_reader->bars()->leftToolbar(), m_reader->bars()->rightToolbar()})
        if (toolbar)
            toolbar->setTintColor(m_tintColor);
}

void PVReaderStyle::prepareNavigationBarForAppearance()
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    QWidget *stackScreen = presentationStackScreen(navigation, m_reader);
    // Inside another screen of the stack the bar is that screen's, unless the reader is to use it.
    if (stackScreen && stackScreen != m_reader && !m_reader->bars()->useParentNavigationBar())
        navigation = nullptr;
    m_internalNavigationController = navigation;
    if (!navigation)
        return;
    const bool firstTime = !m_navigationAppearanceSnapshot;
    if (firstTime)
        m_navigationAppearanceSnapshot = std::make_unique<PVNavigationAppearanceSnapshot>(navigation);
    // Pushed onto a stack whose bar had another look: the change fades in.
    if (firstTime && PVAnimationsAllowed() && navigation->viewControllers().size() > 1
        && (navigation->barStyle() != int(m_navigationBarStyle) || navigation->isTranslucent() != m_transparentHUD))
        PVFadeTransition::addToWidget(navigation->navigationBar());
    updateNavigationBarStyle();
}

void PVReaderStyle::restoreNavigationBarOnDisappearance()
{
    OVNavigationController *navigation = internalNavigationController();
    if (!navigation) {
        m_internalNavigationController = nullptr;
        return;
    }
    // Only when a screen was pushed over the reader or the reader left the stack, not when the
    // tab or window holding it merely went out of sight.
    QWidget *top = navigation->topViewController();
    if (!top || top == presentationStackScreen(navigation, m_reader))
        return;
    if (m_shouldRestoreNavigationBarStyle && m_navigationAppearanceSnapshot) {
        const bool animated = PVAnimationsAllowed() && m_navigationAppearanceSnapshot->shouldAnimateAgainstNavigationController(navigation);
        m_navigationAppearanceSnapshot->restoreForNavigationController(navigation, animated);
    }
    m_internalNavigationController = nullptr;
}
