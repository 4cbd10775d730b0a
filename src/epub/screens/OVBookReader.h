#pragma once

#include "epub/reader/BookReader.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class BookReaderConfig;
class BookReaderContainer;
class QAction;
class QWidget;

// The app's one entry to the ePub reader, and the reader object of the book it opens. A screen
// that holds an ePub file makes one, sets confirmationAction when the document must be confirmed
// as read, and opens the file once: the reader is pushed onto the screen's navigation controller
// (or shown over the screen), and a "Confirm" button goes in front of the reader's bar items
// once they are there, never before 1.1 s after the opening. A tap on it runs the confirmation
// action once and takes the button away again. Follows the app's colour scheme while it lives.
// Main thread only.
class OVBookReader : public BookReader
{
    Q_OBJECT
public:
    static constexpr int confirmButtonDelayMs = 1100;
    // The highlight database of every book, in the ePub viewer folder.
    static QString highlightsFilePath();

    OVBookReader();
    ~OVBookReader() override;


    std::shared_ptr<BookReaderConfig> configuration() const { return m_configuration; }
    QString bookPath() const { return m_bookPath; }
    QAction *confirmButton() const { return m_confirmButton; }
    BookReaderContainer *container() const;
    std::function<void()> confirmationAction;

    void openReader(const QString &path, const QString &unzipPath, QWidget *parentController, bool confirmationRequired, bool exportable);
    void confirmAction();
    // The five reader colours from the current theme, and the confirm button's title colour.
    void applyThemeColors();

private:
    void setupConfiguration();
    void setConfirmButtonVisible(bool required);
    void placeConfirmButtonWhenReady(bool required);
    void customizeConfirmButton();

    std::shared_ptr<BookReaderConfig> m_configuration;
    QString m_bookPath;
    QPointer<QAction> m_confirmButton;
    QPointer<BookReaderContainer> m_container;
    bool m_delayPassed = false;
    int m_themeObserver = 0;
};
