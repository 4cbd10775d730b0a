#pragma once

#include "webforms/screens/OVWebFormViewController.h"

#include <functional>
#include <optional>

class QToolButton;

// A web page screen with a "Done" button and a one-shot load callback: it loads its url when
// its view loads, and the callback hears the first finished or failed load (with the error of a
// failed one). Done closes the sheet the screen was shown in. Main thread only.
class OVTransferBriefingDataWebFormController : public OVWebFormViewController
{
    Q_OBJECT
public:
    using LoadCompletionBlock = std::function<void(std::optional<QString> error)>;

    explicit OVTransferBriefingDataWebFormController(QWidget *parent = nullptr);

    QToolButton *doneButton() const { return m_doneButton; }
    QToolButton *cancelButton() const { return nullptr; }
    void setLoadCompletionBlock(LoadCompletionBlock block) { m_loadCompletionBlock = std::move(block); }
    // What closes the screen's sheet; unset, Done closes the screen's window.
    void setDismissHandler(std::function<void()> handler) { m_dismissHandler = std::move(handler); }

    // After the base's: the Done button, then url when it is set (loadViewIfNeeded runs it once).
    void viewDidLoad() override;
    void customizeAppearance() override;
    void didFinishNavigation() override;
    void didFailNavigation() override;
    void doneAction();

private:
    void runLoadCompletion(std::optional<QString> error);

    QToolButton *m_doneButton = nullptr;
    QWidget *m_bar = nullptr;
    LoadCompletionBlock m_loadCompletionBlock;
    std::function<void()> m_dismissHandler;
};
