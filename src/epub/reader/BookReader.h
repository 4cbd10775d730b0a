#pragma once

#include "epub/model/BRBook.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderFont.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/foundation/OVError.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class BookReader;

// How the fragment read aloud is marked in the page.
enum class MediaOverlayStyle : int { defaultStyle = 0, underline = 1, textColor = 2 };

namespace MediaOverlayStyles {
std::optional<MediaOverlayStyle> fromRawValue(qint64 raw);
// "mediaOverlayStyle0" to "mediaOverlayStyle2", the class the page's html element carries.
QString pageClassName(MediaOverlayStyle style);
}

// Told when the book has loaded and when the reader closes; every operation is optional.
class BookReaderDelegate
{
public:
    virtual ~BookReaderDelegate() = default;
    virtual void bookReaderDidFinishedLoading(BookReader *reader, const BRBookRef &book)
    {
        Q_UNUSED(reader);
        Q_UNUSED(book);
    }
    virtual void bookReaderDidClose(BookReader *reader) { Q_UNUSED(reader); }
};

// The reader object of one open ePub reader: it links the container (and through it the centre)
// with the audio player, carries the open and ready flags, saves the reading position when the
// app resigns or quits, and reads and writes every reader setting. Night mode, font, text size
// and scroll direction also update the open reader at once. The links back to container and
// player are weak. Main thread only.
class BookReader : public QObject
{
    Q_OBJECT
public:
    // Posted (no object) once a night-mode change has reached the reader; every chapter page
    // refreshes its mode.
    static QString needRefreshPageModeNotification() { return QStringLiteral("needRefreshPageMode"); }
    // The key suffixes of the settings.
    static QString nightModeKey() { return QStringLiteral("kNightMode"); }
    static QString currentFontKey() { return QStringLiteral("kCurrentFontFamily"); }
    static QString currentFontSizeKey() { return QStringLiteral("kCurrentFontSize"); }
    static QString currentAudioRateKey() { return QStringLiteral("kCurrentAudioRate"); }
    static QString currentHighlightStyleKey() { return QStringLiteral("kCurrentHighlightStyle"); }
    static QString currentTOCMenuKey() { return QStringLiteral("kCurrentTOCMenu"); }
    static QString mediaOverlayStyleKey() { return QStringLiteral("kMediaOverlayStyle"); }
    static QString currentScrollDirectionKey() { return QStringLiteral("kCurrentScrollDirection"); }

    explicit BookReader(QObject *parent = nullptr);
    ~BookReader() override;

    std::optional<QString> unzipPath;
    BookReaderDelegate *delegate = nullptr;

    virtual BookReaderContainerHost *readerContainer() const;
    virtual void setReaderContainer(BookReaderContainerHost *container);
    virtual BookReaderAudioPlayerHost *readerAudioPlayer() const;
    virtual void setReaderAudioPlayer(BookReaderAudioPlayerHost *player);
    virtual BookReaderCenterHost *readerCenter() const;
    virtual bool isReaderOpen() const { return m_isReaderOpen; }
    virtual void setReaderOpen(bool open) { m_isReaderOpen = open; }
    virtual bool isReaderReady() const { return m_isReaderReady; }
    virtual void setReaderReady(bool ready) { m_isReaderReady = ready; }
    // The book reads right to left in horizontal paging.
    virtual bool isRightToLeft() const;
    // Observes the app's will-resign-active and will-terminate notifications once, however
    // often it is called.
    virtual void addObservers();

    // The settings.
    bool nightMode() const;
    void setNightMode(bool nightMode);
    BookReaderFont currentFont() const;
    void setCurrentFont(BookReaderFont font);
    BookReaderFontSize currentFontSize() const;
    void setCurrentFontSize(BookReaderFontSize size);
    qint64 currentAudioRate() const;
    void setCurrentAudioRate(qint64 rate);
    qint64 currentHighlightStyle() const;
    void setCurrentHighlightStyle(qint64 style);
    qint64 currentTOCMenu() const;
    void setCurrentTOCMenu(qint64 index);
    MediaOverlayStyle currentMediaOverlayStyle() const;
    void setCurrentMediaOverlayStyle(MediaOverlayStyle style);
    // Any stored integer, in range or not.
    qint64 currentScrollDirection() const;
    void setCurrentScrollDirection(qint64 direction);
    // Under the book's name: "pageNumber", "pageOffsetX", "pageOffsetY", and beside them what
    // finds the place at another page size ("pageWidth", "pageHeight", "pageOffsetRate",
    // "pagePassage"). Nothing without a
    // container or a book name; nothing stored removes it.
    std::optional<QVariantMap> savedPositionForCurrentBook() const;
    void setSavedPositionForCurrentBook(const std::optional<QVariantMap> &position);

    // Registers defaults in the settings store of the current identifier.
    void registerDefaults(const QVariantMap &defaults);

    // Stores the chapter shown and its scroll offset as the book's position (while open).
    Q_INVOKABLE virtual void saveReaderState();
    void close();

    // Read an ePub without opening a reader; the file is never removed.
    static QImage bookCoverImage(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error = nullptr);
    static QString bookTitle(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error = nullptr);
    static QString bookAuthorName(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error = nullptr);

private:
    std::optional<QString> settingsIdentifier() const;
    void storeSetting(const QVariant &value, const QString &suffix);
    void runScriptOnCurrentPage(const QString &script);
    std::optional<QString> bookName() const;

    QPointer<QObject> m_containerObject;
    BookReaderContainerHost *m_container = nullptr;
    QPointer<QObject> m_playerObject;
    BookReaderAudioPlayerHost *m_player = nullptr;
    bool m_isReaderOpen = false;
    bool m_isReaderReady = false;
    int m_observerToken = 0;
};
