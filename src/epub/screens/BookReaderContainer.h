#pragma once

#include "epub/model/BRBook.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderHosts.h"
#include "ui/OVAlertController.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class BookReader;
class BookReaderAudioPlayer;
class BookReaderCenter;

// The screen of one open ePub book and the owner of all it needs: the configuration, the reader
// object (kept alive), the parsed book and the reading centre. The ePub is unpacked and parsed
// off the main thread; the centre then shows the chapters at the saved position, or an alert
// tells why the book cannot open and OK closes the screen. Main thread only.
class BookReaderContainer : public QWidget, public BookReaderContainerHost
{
    Q_OBJECT
public:
    // The reader object is taken over when it has no parent.
    BookReaderContainer(std::shared_ptr<BookReaderConfig> config, BookReader *bookReader, const QString &epubPath,
                        const std::optional<QString> &unzipPath, bool removeEpub = true, QWidget *parent = nullptr);
    ~BookReaderContainer() override;

    QObject *hostObject() override { return this; }
    BookReaderConfig *readerConfig() const override { return m_readerConfig.get(); }
    std::shared_ptr<BookReaderConfig> sharedReaderConfig() const { return m_readerConfig; }
    BRBookRef book() const override { return m_book; }
    BookReaderCenterHost *centerViewController() const override;
    BookReaderCenter *center() const { return m_center; }
    // The book read aloud, made once it has loaded when it has media overlays or speech is on;
    // the reader object refers to it.
    BookReaderAudioPlayer *audioPlayer() const { return m_audioPlayer.get(); }
    // The reader's bars are hidden: the status bar goes with them.
    bool shouldHideStatusBar = false;
    BookReader *bookReader() const { return m_bookReader; }
    QString epubPath() const { return m_epubPath; }
    // The folder the book was unpacked into, once it has loaded.
    QString bookFolder() const { return m_bookFolder; }

    bool errorOnLoad() const { return m_errorOnLoad; }
    bool isLoading() const { return m_loading; }
    // The alert of a failed load while it shows.
    OVAlertController *loadErrorAlert() const { return m_alert; }
    // The alert that tells why reading aloud stopped, while it shows.
    OVAlertController *audioErrorAlert() const { return m_audioAlert; }

    // The eight reader settings with their first values (a stored value stays).
    void registerFontsAndDefaults();

Q_SIGNALS:
    void bookLoaded();
    void loadFailed(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void settleScrollDirection();
    void startLoading();
    void didLoad(const BRBookRef &book, const QString &bookFolder);
    void addAudioPlayer();
    void removeUnreadableBook(const QString &bookFolder);
    void showLoadError(const QString &message);
    void showAudioError(const QString &message);

    std::shared_ptr<BookReaderConfig> m_readerConfig;
    QPointer<BookReader> m_bookReader;
    QString m_epubPath;
    std::optional<QString> m_unzipPath;
    bool m_shouldRemoveEpub = true;
    BRBookRef m_book;
    QString m_bookFolder;
    BookReaderCenter *m_center = nullptr;
    std::unique_ptr<BookReaderAudioPlayer> m_audioPlayer;
    QPointer<OVAlertController> m_alert;
    QPointer<OVAlertController> m_audioAlert;
    bool m_errorOnLoad = false;
    bool m_loading = false;
};
