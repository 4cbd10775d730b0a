#pragma once

#include "ui/OVPopoverMenuViewControllerDelegate.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class OVPopoverMenuViewController;

// The help menu of a screen: a popover with the help documentation (when configured), the
// system information and a bug report, and what each entry does once the popover has closed.
// The system-information screen, the bug reporter and the app's URL handler belong to other
// parts of the app; they are reached through the handlers set here (the app shell sets them).
class OVHelpManager : public QObject, public OVPopoverMenuViewControllerDelegate
{
    Q_OBJECT
public:
    using URLOpener = std::function<bool(const QUrl &url)>;
    using ScreenPresenter = std::function<void(QWidget *parentViewController)>;
    // The bug reporter of one report; kept until the next report replaces it.
    using BugReporterFactory = std::function<std::shared_ptr<QObject>(QWidget *parentViewController)>;

    explicit OVHelpManager(QObject *parent = nullptr);

    static const QString &menuItemIdDocs();
    static const QString &menuItemIdSystem();
    static const QString &menuItemIdReportABug();

    static void setURLOpener(URLOpener opener);
    static void setSystemInformationPresenter(ScreenPresenter presenter);
    static void setBugReporterFactory(BugReporterFactory factory);

    // A new, ready popover; the caller presents it from its help button.
    OVPopoverMenuViewController *createHelpPopoverWithParentViewController(QWidget *parentViewController);
    // The preference helpContent when it reads as a whole URL with a scheme; nothing otherwise.
    static std::optional<QUrl> helpContentURL();
    void openHelpContent();
    void menuViewController(OVPopoverMenuViewController *menuViewController,
                            const std::shared_ptr<OVMenuItem> &menuItem) override;

    QWidget *parentViewController() const { return m_parentViewController; }
    std::shared_ptr<QObject> bugReporter() const { return m_bugReporter; }

private:
    void carryOut(const QString &itemId);

    QPointer<QWidget> m_parentViewController;
    std::shared_ptr<QObject> m_bugReporter;
};
