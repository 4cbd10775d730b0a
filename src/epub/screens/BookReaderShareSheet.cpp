/*
 * Offers a passage's texts, and a picture when there is one, as a popup menu with copy, save and
 * mail. Both constructors fill the same members and build the same menu; from then on a null image
 * marks a share of texts alone, and an empty HTML string one without HTML. Copying and mailing
 * work straight from those members, while saving first opens a dialog that outlives the menu and
 * therefore carries its own copies.
 */
#include "epub/screens/BookReaderShareSheet.h"

#include "core/OVLocalized.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVAlertController.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>

BookReaderShareSheet::BookReaderShareSheet(const BookReaderCenter::ShareTexts &texts, QWidget *parent)
    : QMenu(parent)
    , m_texts(texts)
{
    addItems();
}

// A provider without HTML gets an empty string here, which copy() and mail() take as the sign to
// leave the HTML part out.
BookReaderShareSheet::BookReaderShareSheet(const BookReaderSharingProvider &provider, const QImage &image, QWidget *parent)
    : QMenu(parent)
    , m_texts{provider.subject, provider.text, provider.html.value_or(QString())}
    , m_image(image)
{
    addItems();
}

void BookReaderShareSheet::addItems()
{
    setObjectName(QStringLiteral("bookReaderShareSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyItem = addAction(OVLocalizedString("Copy"));
    copyItem->setObjectName(QStringLiteral("shareCopy"));
    connect(copyItem, &QAction::triggered, this, &BookReaderShareSheet::copy);
    QAction *save = addAction(OVLocalizedString("Save to a File…"));
    save->setObjectName(QStringLiteral("shareSave"));
    connect(save, &QAction::triggered, this, &BookReaderShareSheet::chooseFile);
    QAction *mailItem = addAction(OVLocalizedString("Mail"));
    mailItem->setObjectName(QStringLiteral("shareMail"));
    connect(mailItem, &QAction::triggered, this, &BookReaderShareSheet::mail);
}

// Returns at once with the menu open. The sheet deletes itself on closing, so a caller must not
// keep the pointer beyond that. With an empty anchor the menu opens 20 pixels in from the view's
// top right corner: a view 800 wide gives the local point (780, 0).
BookReaderShareSheet *BookReaderShareSheet::present(const BookReaderCenter::ShareTexts &texts, QWidget *anchorView, const QRect &anchor)
{
    auto *sheet = new BookReaderShareSheet(texts, anchorView);
    const QPoint at = anchorView ? anchorView->mapToGlobal(anchor.isEmpty() ? QPoint(anchorView->width() - 20, 0) : anchor.bottomLeft()) : QPoint();
    sheet->popup(at);
    return sheet;
}

void BookReaderShareSheet::copy()
{
    auto *data = new QMimeData;
    data->setText(m_texts.text);
    if (!m_texts.html.isEmpty())
        data->setHtml(m_texts.html);
    if (!m_image.isNull())
        data->setImageData(m_image);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// Writes the picture as PNG if there is one, otherwise the HTML as UTF-8. QSaveFile collects the
// output in a temporary file, so a failure leaves an existing file at the path as it was.
bool BookReaderShareSheet::saveTo(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!m_image.isNull()) {
        if (!m_image.save(&file, "PNG")) {
            file.cancelWriting();
            return false;
        }
    } else {
        file.write(m_texts.html.toUtf8());
    }
    // An earlier write error also makes commit() return false, which is why the HTML write needs
    // no check of its own.
    return file.commit();
}

// True only when a mail program or the opened message file took over. A message merely saved to
// disk counts as false, and the alert gives its path.
bool BookReaderShareSheet::mail() const
{
    OVMailComposer composer;
    composer.setSubject(m_texts.subject);
    composer.setMessageBody(m_texts.text);
    if (!m_texts.html.isEmpty())
        composer.setHtmlBody(m_texts.html);
    if (!m_image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        m_image.save(&buffer, "PNG");
        composer.addAttachmentData(png, QStringLiteral("image/png"), QStringLiteral("quote.png"));
    }
    QString saved;
    OVError error;
    switch (composer.send(&saved, &error)) {
    case OVMailComposer::Outcome::HandedToMailProgram:
    case OVMailComposer::Outcome::OpenedMessageFile:
        return true;
    case OVMailComposer::Outcome::Saved:
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Mail could not be sent"),
                                          OVLocalizedString("No mail program is available. The message was saved as:") + QStringLiteral("\n") + saved);
        return false;
    case OVMailComposer::Outcome::Failed:
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Mail could not be sent"), error.text());
        return false;
    }
    return false;
}

void BookReaderShareSheet::chooseFile()
{
    // The sheet goes when its item is chosen: the dialog belongs to the window under it.
    auto *dialog = new QFileDialog(parentWidget() ? parentWidget()->window() : nullptr, m_texts.subject);
    dialog->setObjectName(QStringLiteral("bookReaderShareSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Has to match the format saveTo() picks by the same null test: with a picture, a typed
    // "passage" becomes "passage.png".
    dialog->setDefaultSuffix(m_image.isNull() ? QStringLiteral("html") : QStringLiteral("png"));
    dialog->setNameFilter(m_image.isNull() ? OVLocalizedString("Web pages (*.html)") : OVLocalizedString("Images (*.png)"));
    // Copies for the lambda, since the sheet may be deleted before a file is chosen.
    const BookReaderCenter::ShareTexts texts = m_texts;
    const QImage image = m_image;
    connect(dialog, &QFileDialog::fileSelected, dialog, [texts, image, dialog](const QString &path) {
        // A temporary sheet, never shown, that only lends its saveTo().
        BookReaderShareSheet writer(texts, nullptr);
        writer.m_image = image;
        if (!writer.saveTo(path)) {
            auto *alert = new OVAlertController(OVLocalizedString("Error"), OVLocalizedString("The text could not be saved to %1.").arg(path));
            alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
            alert->show(true);
        }
        Q_UNUSED(dialog);
    });
    dialog->open();
}
