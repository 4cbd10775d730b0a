/*
 * Shows a web page under a bar with a Done button and reports the result of its first load.
 * viewDidLoad starts the load from url, and both navigation callbacks end in runLoadCompletion,
 * which empties the stored callback before calling it, so later navigations report nothing. Done
 * uses the dismiss handler when one is set and otherwise closes the window.
 */
#include "transfer/devices/screens/OVTransferBriefingDataWebFormController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

OVTransferBriefingDataWebFormController::OVTransferBriefingDataWebFormController(QWidget *parent) : OVWebFormViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVTransferBriefingDataWebFormController"));
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("barWidget"));
    m_bar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addStretch(1);
    m_doneButton = new QToolButton(m_bar);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setText(OVLocalizedString("Done"));
    m_doneButton->setAutoRaise(true);
    bar->addWidget(m_doneButton);
    connect(m_doneButton, &QToolButton::clicked, this, &OVTransferBriefingDataWebFormController::doneAction);
    // Index 0 puts the bar above whatever the base class has already laid out.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, m_bar);
}

void OVTransferBriefingDataWebFormController::viewDidLoad()
{
    OVWebFormViewController::viewDidLoad();
    m_doneButton->setEnabled(true);
    customizeAppearance();
    if (url().isValid()) {
        // A local page is passed together with its folder: for /a/b/form.html the second argument
        // is /a/b.
        if (url().isLocalFile())
            loadWithFileURL(url(), QUrl::fromLocalFile(QFileInfo(url().toLocalFile()).absolutePath()));
        else
            loadWithUrl(url());
    }
}

void OVTransferBriefingDataWebFormController::customizeAppearance()
{
    OVWebFormViewController::customizeAppearance();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeNavigationBar(m_bar);
        // Any theme other than the day theme gets white button text.
        const bool day = theme == OVThemeManager::sharedThemeManager()->dayTheme();
        QPalette palette = m_doneButton->palette();
        palette.setColor(QPalette::ButtonText, day ? QColor(Qt::black) : QColor(Qt::white));
        m_doneButton->setPalette(palette);
    }
}

void OVTransferBriefingDataWebFormController::didFinishNavigation()
{
    OVWebFormViewController::didFinishNavigation();
    showWebView();
    customizeAppearance();
    runLoadCompletion(std::nullopt);
}

void OVTransferBriefingDataWebFormController::didFailNavigation()
{
    OVWebFormViewController::didFailNavigation();
    customizeAppearance();
    runLoadCompletion(QStringLiteral("The page could not be loaded"));
}

void OVTransferBriefingDataWebFormController::runLoadCompletion(std::optional<QString> error)
{
    if (!m_loadCompletionBlock)
        return;
    // The callback is moved out and the member cleared before the call, so a callback that starts
    // another load or sets a new callback neither runs twice nor has its replacement wiped. The
    // explicit null is needed because a moved-from std::function has an unspecified state.
    LoadCompletionBlock block = std::move(m_loadCompletionBlock);
    m_loadCompletionBlock = nullptr;
    block(std::move(error));
}

void OVTransferBriefingDataWebFormController::doneAction()
{
    if (m_dismissHandler)
        m_dismissHandler();
    else
        window()->close();
}
