#pragma once

#include "platform/foundation/OVDispatch.h"
#include "ui/OVActivityIndicatorView.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

// Long work of a screen (unpacking, copying) on the shared worker pool, under the loading overlay
// over the screen's window with a progress bar the work moves; the result is taken on the main
// thread, unless the screen went meanwhile (the overlay goes with it, and nothing is called).
// The work itself must hold nothing of the screen. Main thread.
namespace OVBackgroundWork {

using Progress = std::function<void(qint64 done, qint64 all)>;

template <typename Result>
void run(QWidget *screen, const QString &text, std::function<Result(const Progress &progress)> work,
         std::function<void(const Result &result)> finish)
{
    auto *overlay = new OVActivityIndicatorView(screen);
    overlay->setObjectName(QStringLiteral("backgroundWorkOverlay"));
    overlay->showLoaderWithText(text, screen);
    overlay->setProgressViewVisible(true);
    overlay->setProgress(0);
    const QPointer<OVActivityIndicatorView> guard(overlay);
    auto lastPercent = std::make_shared<std::atomic<int>>(-1);
    const Progress progress = [guard, lastPercent](qint64 done, qint64 all) {
        const int percent = all > 0 ? int(std::min<qint64>(100, done * 100 / all)) : 0;
        if (lastPercent->exchange(percent) == percent)
            return;
        OVDispatch::async([guard, percent] {
            if (guard)
                guard->setProgress(float(percent) / 100.f);
        });
    };
    OVDispatch::asyncGlobal([work = std::move(work), finish = std::move(finish), guard, progress] {
        const Result result = work(progress);
        OVDispatch::async([guard, finish, result] {
            if (!guard)
                return;
            guard->hideLoader();
            guard->deleteLater();
            finish(result);
        });
    });
}

}
