/*
 * Turns the app logic's requests into alert boxes and banners. Plain alerts and banners are handed
 * straight on, while the two questions return at once and deliver their answer later through the
 * completion. Both questions guard that completion with a shared flag, because a button and the
 * destruction of the box can each try to answer.
 */
#include "shell/OVMessageBoxAlertPresenter.h"

#include "news/screens/OVMessageAlertViewController.h"

#include "core/OVLocalized.h"
#include "ui/OVAlertController.h"
#include "ui/OVUIUtilities.h"

#include <memory>

void OVMessageBoxAlertPresenter::showAlertWithTitle(const QString &title, const QString &message)
{
    OVUIUtilities::showAlertWithTitle(title, message);
}

void OVMessageBoxAlertPresenter::confirmWithTitle(const QString &title, const QString &message,
                                                  const QString &confirmTitle, const QString &cancelTitle,
                                                  std::function<void(bool confirmed)> completion)
{
    // Closing the box any other way counts as declining, and the completion hears once only.
    auto answered = std::make_shared<bool>(false);
    // Each button and the destroyed handler hold their own copy of this function, so the flag is
    // shared through a pointer; a plain captured bool would be separate in each copy. It is set
    // before the completion runs, so a completion that itself closes the box cannot cause a second
    // answer.
    auto answer = [answered, completion](bool confirmed) {
        if (*answered)
            return;
        *answered = true;
        if (completion)
            completion(confirmed);
    };
    OVAlertController *alert = OVUIUtilities::showAlertWithTitle(
        title, message,
        {OVAlertAction::actionWithTitle(cancelTitle, OVAlertAction::Style::Cancel, [answer] { answer(false); }),
         OVAlertAction::actionWithTitle(confirmTitle, OVAlertAction::Style::Default, [answer] { answer(true); })});
    // This runs while the alert is being destroyed, so a completion must not rely on the alert
    // still being usable.
    QObject::connect(alert, &QObject::destroyed, [answer] { answer(false); });
}

void OVMessageBoxAlertPresenter::chooseWithTitle(const QString &title, const QString &message,
                                                 const QStringList &actionTitles, int cancelIndex,
                                                 std::function<void(int chosen)> completion)
{
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, completion](int chosen) {
        if (*answered)
            return;
        *answered = true;
        if (completion)
            completion(chosen);
    };
    QList<OVAlertAction> actions;
    for (int i = 0; i < actionTitles.size(); ++i) {
        const auto style = i == cancelIndex ? OVAlertAction::Style::Cancel : OVAlertAction::Style::Default;
        actions.append(OVAlertAction::actionWithTitle(actionTitles.at(i), style, [answer, i] { answer(i); }));
    }
    OVAlertController *alert = OVUIUtilities::showAlertWithTitle(title, message, actions);
    // Dismissal reports cancelIndex as it was given: with three titles and cancelIndex 2, the
    // first button answers 0 and closing the box answers 2. An index outside the list, such as -1,
    // leaves no button in the Cancel style and is still what a dismissal reports.
    QObject::connect(alert, &QObject::destroyed, [answer, cancelIndex] { answer(cancelIndex); });
}

void OVMessageBoxAlertPresenter::showMessageAlertOnTop()
{
    OVMessageAlertViewController::showMessageAlertOnTop();
}

void OVMessageBoxAlertPresenter::showNoticeWithTitle(const QString &title, const QString &message)
{
    OVMessageAlertViewController::showNoticeOnTop(title, message);
}
