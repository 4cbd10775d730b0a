/*
 * Sorts a local file into a kind and shows it with a widget or a message to match. A new URL goes
 * through rebuild(), which drops the old content, finds the kind and builds the new content below
 * the message bar. The kind then governs the rest: it decides which buttons show, and
 * openWithDesktop() and saveCopy() test it again before they act. Both take their answer from a
 * handler where one is set, otherwise from a dialog.
 */
#include "pdfreader/Controller/PVFilePreviewController.h"

#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/application/OVURLOpener.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

PVFilePreviewController::PVFilePreviewController(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_open = new QPushButton(PVLocalize(QStringLiteral("Open In...")), this);
    m_save = new QPushButton(PVLocalize(QStringLiteral("Save As...")), this);
    for (QPushButton *button : {m_open, m_save})
        button->setMinimumSize(44, 44);
    connect(m_open, &QPushButton::clicked, this, &PVFilePreviewController::openWithDesktop);
    connect(m_save, &QPushButton::clicked, this, &PVFilePreviewController::saveCopy);
    bar->addWidget(m_message, 1);
    bar->addWidget(m_open);
    bar->addWidget(m_save);
    layout->addLayout(bar);
    // Runs last, since it writes to the label and both buttons; with no URL yet it hides all
    // three.
    rebuild();
}

PVFilePreviewController::~PVFilePreviewController() = default;

void PVFilePreviewController::setPreviewURL(const QUrl &url)
{
    m_previewURL = url;
    rebuild();
}

PVFilePreviewController::Kind PVFilePreviewController::kindOfFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to an ordinary file passes it and has to be turned away by
    // its own test.
    if (!info.isFile() || info.isSymLink())
        return Kind::None;
    // Asked before the type tests: a script's type often descends from text/plain, and it would
    // otherwise come out as Text.
    if (!OVURLOpener::canOpenFile(path))
        return Kind::Executable;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.inherits(QStringLiteral("application/pdf")))
        return Kind::PDF;
    // Both must hold: an image type Qt has no reader for goes on to the tests below and ends as
    // Text or Other.
    if (type.name().startsWith(QLatin1String("image/")) && !QImageReader::imageFormat(path).isEmpty())
        return Kind::Image;
    if (type.inherits(QStringLiteral("text/plain")))
        return Kind::Text;
    return Kind::Other;
}

void PVFilePreviewController::rebuild()
{
    // Deleting the widget also takes it out of the layout, so the next content does not stack up
    // below it.
    delete m_content;
    m_content = nullptr;
    // A URL that is not local counts as no file: the path is empty, the kind None and the message
    // blank. A local path with no file behind it is None too, but gets a message.
    const QString path = m_previewURL.isLocalFile() ? m_previewURL.toLocalFile() : QString();
    m_kind = path.isEmpty() ? Kind::None : kindOfFile(path);
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name);
    QWidget *content = nullptr;
    QString message;
    switch (m_kind) {
    case Kind::PDF: {
        auto *reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))), this);
        content = reader;
        break;
    }
    case Kind::Image: {
        QImageReader reader(path);
        const QSize size = reader.size();
        // The size is asked without decoding the picture. The product is taken in 64 bits, as
        // 50000 x 50000 = 2,500,000,000 would overflow an int. 8000 x 5000 = 40,000,000 is just
        // shown; an unknown size gets the message too.
        if (size.isValid() && qint64(size.width()) * size.height() <= kMaxImagePixels) {
            auto *label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            label->setPixmap(QPixmap::fromImage(reader.read()));
            auto *scroll = new QScrollArea(this);
            scroll->setWidget(label);
            scroll->setWidgetResizable(true);
            content = scroll;
        } else {
            message = PVLocalize(QStringLiteral("The picture is too large to be shown."));
        }
        break;
    }
    case Kind::Text: {
        QFile file(path);
        auto *text = new QPlainTextEdit(this);
        text->setReadOnly(true);
        // At most 4,194,304 bytes are read and the rest of a longer file is left out; a file that
        // cannot be opened gives an empty box.
        if (file.open(QIODevice::ReadOnly))
            text->setPlainText(QString::fromUtf8(file.read(kMaxTextBytes)));
        content = text;
        break;
    }
    case Kind::Other: message = PVLocalize(QStringLiteral("This file cannot be shown here.")); break;
    case Kind::Executable: message = PVLocalize(QStringLiteral("This file could run a program. It can only be saved.")); break;
    case Kind::None: message = path.isEmpty() ? QString() : PVLocalize(QStringLiteral("The file is not available.")); break;
    }
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_open->setVisible(m_kind == Kind::Other);
    m_save->setVisible(m_kind != Kind::None);
    if (content) {
        m_content = content;
        static_cast<QVBoxLayout *>(layout())->addWidget(content, 1);
    }
}

bool PVFilePreviewController::openWithDesktop()
{
    if (m_kind != Kind::Other)
        return false;
    const QString path = m_previewURL.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    const bool confirmed = m_confirm ? m_confirm(name)
                                     : QMessageBox::question(this, PVLocalize(QStringLiteral("Open File")),
                                                             PVLocalize(QStringLiteral("Open %1 with another application?")).arg(name))
                                           == QMessageBox::Yes;
    return confirmed && OVURLOpener::openFile(path);
}

bool PVFilePreviewController::saveCopy()
{
    if (m_kind == Kind::None)
        return false;
    const QString path = m_previewURL.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    const QString target = m_savePath ? m_savePath(name) : QFileDialog::getSaveFileName(this, PVLocalize(QStringLiteral("Save As...")), name);
    if (target.isEmpty())
        return false;
    // Written beside the target and renamed over it: a failed copy leaves what was there.
    QFile source(path);
    QSaveFile copy(target);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        // Copies in 1 MiB pieces, so 2.5 MiB takes three rounds. An empty chunk before the end
        // means the read failed, and without that test the loop could go on for ever.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    return copy.commit();
}
