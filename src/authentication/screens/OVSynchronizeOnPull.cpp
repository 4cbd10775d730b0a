/*
 * Gates a pull-to-refresh on three conditions tested in order: credentials, a module able to
 * synchronise, and otherwise an alert. One callback fits each outcome: execute starts the run, end
 * closes the refresh. The login and alert paths finish after this function has returned, so they
 * carry copies of both callbacks and a guarded pointer to context.
 */
#include "authentication/screens/OVSynchronizeOnPull.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "core/OVLocalized.h"
#include "module/OVSynchronizeModule.h"
#include "ui/OVAlertAction.h"
#include "ui/OVUIUtilities.h"

#include <QPointer>
#include <QTimer>

void ovSynchronizeOnPull(QObject *context, OVSynchronizeModule *synchronization, std::function<void()> execute,
                         std::function<void()> end)
{
    QPointer<QObject> guard(context);
    if (!OVAuthenticationController::sharedAuthenticationController()->hasCredentials()) {
        OVLoginViewController::displayLoginWithCompletionHandler([guard, execute, end](bool success, bool) {
            // The zero timer runs the callbacks from the event loop, once the login completion has
            // returned. The success flag alone decides between them.
            QTimer::singleShot(0, guard, [guard, success, execute, end] {
                if (!guard)
                    return;
                if (success)
                    execute();
                else
                    end();
            });
        });
        return;
    }
    // A null module falls through to the alert, which then takes the not-signed-in texts.
    if (synchronization && synchronization->canSynchronize()) {
        execute();
        return;
    }
    // The run says why it cannot start; the list only ends the refresh afterwards.
    const OVSynchronizeModule::AlertTexts texts = synchronization ? synchronization->alertTextsForCurrentCanSyncState()
                                                                  : OVSynchronizeModule::alertTextsForCanSyncState(OVCanSyncStateNotSignedIn);
    OVUIUtilities::showAlertWithTitle(texts.title, texts.message,
                                      QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("OK"), OVAlertAction::Style::Default, [guard, end] {
                                          if (guard)
                                              end();
                                      })});
}
