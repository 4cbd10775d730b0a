#pragma once

#include "platform/application/OVLaunchRequest.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <thread>

class OVDeviceTransferScreenPresenter;
class OVMessageBoxAlertPresenter;
class QMainWindow;
class QWidget;
class SceneDelegate;

// The app assembled: what the lower floors wait for from the shell is filled here, in one
// place (fillSeams, in OVAppRootSeams.cpp), and the window's scene is started. OVAppProcess makes one in its start, for app/main.cpp
// and for the tests that click through the main window alike, so both meet the same app.
//
// Main thread only; one at a time. The constructor installs the presenters the root owns; the
// destructor takes them back.
class OVAppRoot : public QObject
{
public:
    explicit OVAppRoot(QObject *parent = nullptr);
    ~OVAppRoot() override;
    OVAppRoot(const OVAppRoot &) = delete;
    OVAppRoot &operator=(const OVAppRoot &) = delete;

    // The property lists a start reads before its first screen, read on a worker from here (the
    // application object exists): main calls it first thing.
    static void readStartUpFilesAhead();

    // What a launch starts before the delegate: the batch of the start's settings writes, the
    // store opened or made on a worker, the app's folders made on another. main calls it as soon
    // as the launch is known to be this process's; start() calls it where nobody did.
    void prepareLaunch();

    // What a launch starts: the application delegate's launch, then the scene with its window
    // (splash, start-up queued behind it), then the launch's links and files, in that order.
    void start(const OVLaunchRequest &launch = {});
    // A later start's request, handed over by the single-instance socket: the window comes to
    // the front and opens what it brought.
    void openLink(const QString &link);
    void openFiles(const QStringList &files, const QString &sourceApplication);

    SceneDelegate *scene() const { return m_scene.get(); }
    QMainWindow *window() const;

    // Fills every seam the lower floors wait for (OV_SEAM, OV_SEAM_TABLE), floor by floor from the
    // lowest: the core's services, the kit's menus and presenters, each module's hooks with what
    // the floors above it give, the shell's quit. The one place the app is put together: the
    // scene runs it as it connects, so the app of app/main.cpp, the tests that click through it
    // and a scene a test builds alone get the same seams; a test that builds the core without a
    // scene calls it itself. Main thread.
    static void fillSeams();
    // The folders whose seams it fills, lowest floor first, and one folder's part alone: for a
    // test that builds one folder's screens over the fallbacks of the others.
    enum class SeamsOf
    {
        platform,
        core,
        network,
        ui,
        viewers,
        authentication,
        webforms,
        diagnostics,
        applications,
        epub,
        documentation,
        news,
        briefings,
        weblinks,
        transfer,
        sync,
        store,
        eforms,
        appcore,
        shell
    };
    static void fillSeams(SeamsOf folder);
    // The seams that go over the app's window, once it exists: the sign-in screens (the passcode
    // gate and the single sign-on presenter) with the app core's gate service over them, the
    // run's login screen after an authentication failure and its snackbar, and the sign-out
    // clean-up. The scene calls it with its window; what it connects goes with the window.
    // Main thread.
    static void fillWindowSeams(QWidget *window);

    // The seams of the lower floors that nobody filled, by name ("OVTransferAreaHooks::
    // openFileInApp", ...): each seam registers itself where it is declared (OV_SEAM,
    // OV_SEAM_TABLE), and this walks the registry. Empty in an app that started through start();
    // a name here is a road of the app that ends.
    static QStringList emptySeams();
    // Every registered seam, by name, with how to tell it is filled and how to empty it.
    static QList<OVSeams::Seam> seams();

    // After the event loop: background work still running ends before what it uses goes, the
    // window and its screens go, the presenters are taken back. Called once; the destructor
    // calls it when nobody did.
    void shutDown();

private:
    void raiseWindow();

    std::unique_ptr<OVMessageBoxAlertPresenter> m_alertPresenter;
    std::unique_ptr<OVDeviceTransferScreenPresenter> m_deviceTransferPresenter;
    std::unique_ptr<SceneDelegate> m_scene;
    // What the launch and the start-up set in the settings (a first launch's defaults, the
    // version stamp), held from the launch until the first screen has painted, then written in
    // one go; at the latest when the root shuts down.
    std::unique_ptr<OVUserDefaults::WriteBatch> m_startUpWrites;
    // The app's folders, made on a worker from the launch (a first launch makes some twenty-five);
    // the core's configuration makes whatever is not there yet when it comes to them.
    std::jthread m_foldersAhead;
    bool m_launchPrepared = false;
    bool m_shutDown = false;
};
