#pragma once

#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/PVBarButtonItem.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QThreadPool>

#include <memory>

// A test home with the themes set up, for tests that show the reader in a navigation
// controller: at the end the popovers close, the screens go and the renders settle before the
// home is reset.
class ReaderScreenFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        PVBarButtonItem::dismissPopoverAnimated(false);
        navigation.reset();
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    std::unique_ptr<OVNavigationController> navigation;
};
