#pragma once

#include "epub/model/BRBook.h"

#include <QString>
#include <functional>

// What the audio player needs of the reading centre besides BookReaderCenterHost: the chapter
// being shown, turning chapters, and showing a chapter with a fragment marked as being read.
// The centre implements it next to BookReaderCenterHost; the player finds it on the reader
// object's readerCenter.
class BookReaderAudioCenterHost
{
public:
    virtual ~BookReaderAudioCenterHost() = default;
    // The resource of the contents entry of the chapter shown.
    virtual BRResourceRef currentTocResource() const = 0;
    virtual bool isLastChapter() const = 0;
    // Runs the completion once the chapter is shown; nothing (and no completion) when there is
    // no such chapter.
    virtual void changePageToNext(std::function<void()> completion = {}) = 0;
    virtual void changePageToPrevious(std::function<void()> completion = {}) = 0;
    // Shows the chapter of the href and marks the element with that id as being read (the page
    // script's "audioMarkID" with the book's playback-active class).
    virtual void changePage(const QString &href, const QString &audioMarkID) = 0;
    // Whether the mark last asked for shows: false while its chapter's page is still to come,
    // until the centre tells the player (BookReaderAudioPlayer::audioMarkShown).
    virtual bool isAudioMarkShown() const { return true; }
};
