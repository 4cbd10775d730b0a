#pragma once

#include "network/OVSigningErrors.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;

// Asks the crew member for the pass phrase of the signing certificate before a briefing is
// finalised: a window-modal sheet with a hidden-text field, "Cancel" and "Sign". The answer goes
// to the handler once (none on Cancel or when the sheet is closed); the text is not kept.
class OVBriefingPassphraseDialog : public QDialog
{
    Q_OBJECT
public:
    using Handler = std::function<void(const std::optional<QString> &passphrase)>;

    static OVBriefingPassphraseDialog *ask(QWidget *parent, Handler handler);
    static QString textOfSigningError(OVSigningErrors error);

    QLineEdit *passphraseField() const { return m_field; }

private:
    OVBriefingPassphraseDialog(QWidget *parent, Handler handler);
    void answer(const std::optional<QString> &passphrase);

    QLineEdit *m_field = nullptr;
    Handler m_handler;
};
