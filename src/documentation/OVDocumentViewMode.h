#pragma once

#include <QtGlobal>

// Which documents a document screen lists. The preferences store a mode as a signed integer;
// only folder view shows the folder tree, every other mode lists the module's documents whatever
// folder is current. Titles: OVViewsMenuItem::titleForViewMode.
enum DocumentViewMode : quint64 {
    DocumentViewModeFolderView = 0,
    DocumentViewModeAllDocuments = 1,
    DocumentViewModeNewestDocuments = 2,
    DocumentViewModeExpiredDocuments = 3,
    DocumentViewModeFutureDocuments = 4,
    DocumentViewModeConfirmation = 5,
    DocumentViewModePendingConfirmations = 6,
    DocumentViewModeConfirmedDocuments = 7,
    DocumentViewModeMissingDocuments = 8,
    DocumentViewModeFavorites = 9,
    DocumentViewModeNonSearchableDocuments = 10,
    DocumentViewModeRecentDownloads = 11,
};

constexpr qint64 documentViewModeCount = 12;

constexpr bool isKnownDocumentViewMode(qint64 mode)
{
    return mode >= 0 && mode < documentViewModeCount;
}
