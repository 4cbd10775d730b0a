/*
 * Asks for the signing pass phrase in a window-modal dialog and gives the handler one answer: the
 * typed text on Sign, nullopt on Cancel or any other closing. The buttons and the finished signal
 * all end in answer(), which takes the handler out first, so later signals find none. A separate
 * static function turns signing errors into text for the crew.
 */
#include "briefings/screens/OVBriefingPassphraseDialog.h"

#include "core/OVLocalized.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OVBriefingPassphraseDialog::OVBriefingPassphraseDialog(QWidget *parent, Handler handler)
    : QDialog(parent ? parent->window() : nullptr), m_handler(std::move(handler))
{
    setObjectName(QStringLiteral("OVBriefingPassphraseDialog"));
    setWindowTitle(OVLocalizedString("Sign Briefing"));
    // The dialog deletes itself once closed, so the pointer ask() returns must not be kept beyond
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(OVLocalizedString("Enter the pass phrase of your signing certificate."), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("passphraseField"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(OVLocalizedString("Password"));
    layout->addWidget(m_field);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(OVLocalizedString("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *sign = buttons->addButton(OVLocalizedString("Sign"), QDialogButtonBox::AcceptRole);
    sign->setObjectName(QStringLiteral("signButton"));
    sign->setDefault(true);
    layout->addWidget(buttons);
    // Sign on an empty field passes an empty string, which is distinct from the nullopt of a
    // cancel.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { answer(m_field->text()); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { answer(std::nullopt); });
    connect(this, &QDialog::finished, this, [this] { answer(std::nullopt); });
}

OVBriefingPassphraseDialog *OVBriefingPassphraseDialog::ask(QWidget *parent, Handler handler)
{
    auto *dialog = new OVBriefingPassphraseDialog(parent, std::move(handler));
    dialog->open();
    return dialog;
}

void OVBriefingPassphraseDialog::answer(const std::optional<QString> &passphrase)
{
    Handler handler = std::move(m_handler);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly: close()
    // below emits finished, which re-enters here and would call the handler again with nullopt.
    m_handler = nullptr;
    // The argument holds its own copy of the text, so the handler still receives it.
    m_field->clear();
    // After Escape the dialog is already hidden when finished arrives, and needs no second close.
    if (isVisible())
        close();
    if (handler)
        handler(passphrase);
}

QString OVBriefingPassphraseDialog::textOfSigningError(OVSigningErrors error)
{
    switch (error) {
    case OVSigningErrors::wrongPassword:
        return OVLocalizedString("The pass phrase is wrong.");
    case OVSigningErrors::fileNotExists:
        return OVLocalizedString("No signing certificate was found.");
    case OVSigningErrors::dataImportFailed:
    case OVSigningErrors::emptyItems:
    case OVSigningErrors::wrongItemsFormat:
        return OVLocalizedString("The signing certificate could not be read.");
    case OVSigningErrors::readPrivateKeyFailed:
        return OVLocalizedString("The key of the signing certificate could not be read.");
    }
    return OVLocalizedString("The signing certificate could not be read.");
}
