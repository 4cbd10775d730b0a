#include "epub/screens/BookReaderContainer.h"

#include "platform/logging/OVLog.h"
#include "platform/files/OVZipArchive.h"
#include "epub/model/BookReaderError.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/model/BREpubParser.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BRScreenExtensions.h"
#include "epub/screens/BookReaderCenter.h"
#include "platform/foundation/OVDispatch.h"
#include "core/OVLocalized.h"
#include "ui/OVAlertController.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

BookReaderContainer::BookReaderContainer(std::shared_ptr<BookReaderConfig> config, BookReader *bookReader, const QString &epubPath,
                                         const std::optional<QString> &unzipPath, bool removeEpub, QWidget *parent)
    : QWidget(parent)
    , m_readerConfig(config ? std::move(config) : std::make_shared<BookReaderConfig>())
    , m_bookReader(bookReader ? bookReader : new BookReader(this))
    , m_epubPath(epubPath)
    , m_unzipPath(unzipPath)
    , m_shouldRemoveEpub(removeEpub)
    , m_book(std::make_shared<BRBook>())
{
    setObjectName(QStringLiteral("bookReaderContainer"));
    if (!m_bookReader->parent())
        m_bookReader->setParent(this);
    m_bookReader->setReaderContainer(this);
    if (!m_epubPath.isEmpty())
        registerFontsAndDefaults();

    settleScrollDirection();
    // Bars that always show: a tap on the page does not hide them.
    if (m_readerConfig->hideBars)
        m_readerConfig->shouldHideNavigationOnTap = false;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_center = new BookReaderCenter(this, this);
    layout->addWidget(m_center);

    if (m_epubPath.isEmpty()) {
        m_errorOnLoad = true;
        return;
    }
    startLoading();
}

BookReaderContainer::~BookReaderContainer()
{
    // The position of the chapter shown, while its page is still there.
    if (m_bookReader) {
        m_bookReader->saveReaderState();
        m_bookReader->setReaderOpen(false);
        m_bookReader->setReaderReady(false);
    }
    // An alert of this reader goes with it at once (it is a window of its own).
    for (OVAlertController *alert : {m_alert.data(), m_audioAlert.data()}) {
        if (alert) {
            alert->hide();
            alert->deleteLater();
        }
    }
    // Stopped when the reader closed; it goes before the centre it reads through.
    if (m_bookReader)
        m_bookReader->setReaderAudioPlayer(nullptr);
    m_audioPlayer.reset();
    delete m_center;
    m_center = nullptr;
}

BookReaderCenterHost *BookReaderContainer::centerViewController() const
{
    return m_center;
}

void BookReaderContainer::registerFontsAndDefaults()
{
    // The page fonts are the system's (the set-up installs them); only the settings are ours.
    m_bookReader->registerDefaults({
        {BookReaderUserDefaults::key(BookReader::currentFontKey()), 0},
        {BookReaderUserDefaults::key(BookReader::nightModeKey()), false},
        {BookReaderUserDefaults::key(BookReader::currentFontSizeKey()), 2},
        {BookReaderUserDefaults::key(BookReader::currentAudioRateKey()), 1},
        {BookReaderUserDefaults::key(BookReader::currentHighlightStyleKey()), 0},
        {BookReaderUserDefaults::key(BookReader::currentTOCMenuKey()), 0},
        {BookReaderUserDefaults::key(BookReader::mediaOverlayStyleKey()), 0},
        {BookReaderUserDefaults::key(BookReader::currentScrollDirectionKey()), 3},
    });
}

void BookReaderContainer::settleScrollDirection()
{
    BookReaderConfig &config = *m_readerConfig;
    config.canChangeScrollDirection =
        config.canChangeScrollDirection && config.scrollDirection != BookReaderScrollDirection::horizontalWithVerticalContent;
    if (!config.canChangeScrollDirection)
        return;
    // The user's choice wins, except the value of a choice never made.
    BookReaderScrollDirection direction = BookReaderScrollDirections::fromRawValue(m_bookReader->currentScrollDirection())
                                              .value_or(BookReaderScrollDirection::vertical);
    if (direction == BookReaderScrollDirection::defaultVertical && config.scrollDirection != BookReaderScrollDirection::defaultVertical)
        direction = config.scrollDirection;
    config.scrollDirection = direction;
}

void BookReaderContainer::startLoading()
{
    m_loading = true;
    QPointer<BookReaderContainer> guarded(this);
    const QString epubPath = m_epubPath;
    const std::optional<QString> unzipPath = m_unzipPath;
    const bool removeEpub = m_shouldRemoveEpub;
    OVDispatch::asyncGlobal([guarded, epubPath, unzipPath, removeEpub] {
        // One parse at a time per book folder: a book opened again while its first parse still
        // unpacks would otherwise be unpacked into the same folder twice at once. Other books
        // open meanwhile.
        static QMutex guard;
        static QWaitCondition released;
        static QSet<QString> busy;
        const QString key = unzipPath.value_or(QString()) + QLatin1Char('/') + QFileInfo(epubPath).fileName();
        {
            QMutexLocker locked(&guard);
            while (busy.contains(key))
                released.wait(&guard);
            busy.insert(key);
        }
        BREpubParser parser;
        OVError error;
        BRBookRef book = parser.readEpub(epubPath, removeEpub, unzipPath, &error);
        const QString folder = parser.bookBasePath();
        {
            QMutexLocker locked(&guard);
            busy.remove(key);
            released.wakeAll();
        }
        OVDispatch::async([guarded, book, folder, error, epubPath] {
            if (!guarded)
                return;
            guarded->m_loading = false;
            if (book) {
                guarded->didLoad(book, folder);
                return;
            }
            guarded->removeUnreadableBook(folder);
            // A missing book and one refused before unpacking say so in words of their own; any
            // other failure is a damaged book to the crew, its detail (the parser's words, the
            // app's own paths) for the log.
            const bool toldAsIs = BookReaderError::is(error, BookReaderError::bookNotAvailable)
                               || (error.domain() == OVError::appDomain() && error.code() == OVZipArchive::ErrorTooLarge);
            if (!toldAsIs)
                OVLog::warning(QStringLiteral("The ePub %1 cannot be opened: %2").arg(QFileInfo(epubPath).fileName(), error.description()));
            guarded->showLoadError(toldAsIs ? (error.text().isEmpty() ? error.title() : error.text())
                                            : OVLocalizedString("The book is damaged and cannot be opened."));
        });
    });
}

void BookReaderContainer::didLoad(const BRBookRef &book, const QString &bookFolder)
{
    // Nothing to read is as unreadable as a broken package.
    if (book->spine.spineReferences.isEmpty()) {
        removeUnreadableBook(bookFolder);
        showLoadError(OVLocalizedString("The book has no chapters to show."));
        return;
    }
    m_book = book;
    m_bookFolder = bookFolder;
    m_bookReader->setReaderOpen(true);
    if (m_book->hasAudio() || m_readerConfig->enableTTS)
        addAudioPlayer();
    m_center->reloadChapters();
    m_center->configureNavBar();
    m_center->buildNavBarButtons();
    m_bookReader->setReaderReady(true);
    if (m_bookReader->delegate)
        m_bookReader->delegate->bookReaderDidFinishedLoading(m_bookReader, m_book);
    Q_EMIT bookLoaded();
}

void BookReaderContainer::removeUnreadableBook(const QString &bookFolder)
{
    // Nothing of a book that cannot be read stays in the cache: the folder it was unpacked into,
    // only ever one inside the reader's own unpack folder.
    if (bookFolder.isEmpty() || !m_unzipPath || m_unzipPath->isEmpty())
        return;
    const QString unzip = QFileInfo(*m_unzipPath).canonicalFilePath();
    const QFileInfo folder(bookFolder);
    if (unzip.isEmpty() || !folder.isDir() || folder.isSymLink() || QFileInfo(folder.canonicalFilePath()).path() != unzip)
        return;
    QDir(folder.canonicalFilePath()).removeRecursively();
}

void BookReaderContainer::addAudioPlayer()
{
    m_audioPlayer = std::make_unique<BookReaderAudioPlayer>(m_bookReader, m_book);
    m_bookReader->setReaderAudioPlayer(m_audioPlayer.get());
    connect(m_audioPlayer.get(), &BookReaderAudioPlayer::playbackFailed, this, &BookReaderContainer::showAudioError);
}

void BookReaderContainer::showAudioError(const QString &message)
{
    // One alert at a time: a clip that fails again while it shows says nothing new.
    if (m_audioAlert)
        return;
    auto *alert = new OVAlertController(OVLocalizedString("Reading aloud"), message);
    alert->setObjectName(QStringLiteral("bookReaderAudioErrorAlert"));
    QPushButton *ok = alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole);
    alert->setEscapeButton(ok);
    m_audioAlert = alert;
    alert->show(true);
}

void BookReaderContainer::showLoadError(const QString &message)
{
    m_errorOnLoad = true;
    auto *alert = new OVAlertController(OVLocalizedString("Error"), message);
    alert->setObjectName(QStringLiteral("bookReaderLoadErrorAlert"));
    QPushButton *ok = alert->addButton(OVLocalizedString("OK"), QMessageBox::RejectRole);
    alert->setEscapeButton(ok);
    QPointer<BookReaderContainer> guarded(this);
    connect(ok, &QPushButton::clicked, this, [guarded] {
        if (guarded)
            BRScreenExtensions::dismiss(guarded);
    });
    m_alert = alert;
    alert->show(true);
    Q_EMIT loadFailed(message);
}

void BookReaderContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_errorOnLoad && !m_alert)
        BRScreenExtensions::dismiss(this);
}
