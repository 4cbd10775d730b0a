#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class PVAction;
class PVActionMedia;
class PVActionURL;
class PVDocument;
class PVViewController;

// The PDF actions and links of one reader screen: a chain of actions run once each, page jumps,
// linked files (in place or on a sheet), mail and web links, the screens and players named
// actions call up, and the question before a URL leaves the app. The reader owns it. Main thread
// only.
class PVReaderLinks : public QObject
{
    Q_OBJECT
public:
    explicit PVReaderLinks(PVViewController *reader);
    ~PVReaderLinks() override;

    // Runs the action and its chain of next actions (each action once); whether the first was
    // handled so that a controller offering it may close.
    bool executePDFAction(const std::shared_ptr<PVAction> &action, const QRectF &targetRect, quint64 page);
    // Asks before a URL leaves the app for another application; false for web and file URLs and
    // for what the desktop cannot open; done runs when a button of the question is chosen.
    bool handleExternalURL(const QUrl &url, const std::function<void()> &done);
    bool handleExternalURL(const QUrl &url) { return handleExternalURL(url, {}); }

private:
    bool executeSingleAction(const std::shared_ptr<PVAction> &action, const QRectF &targetRect, quint64 page, bool *stop);
    bool openLinkedPDF(const QString &relativePath, qint64 targetPage, bool modal);
    bool showLinkedDocument(const std::shared_ptr<PVDocument> &document, qint64 targetPage, bool modal);
    bool writeMailForLink(const QString &absoluteString);
    bool presentWebViewForLink(const PVActionURL &action, const QRectF &targetRect);
    // The brightness, search or outline screen a named action without a page asks for, at the
    // rectangle; false for any other command.
    bool presentScreenForNamedAction(quint64 type, const QRectF &targetRect);
    // A rendition or rich-media command for the video of its annotation on the page.
    void runMediaAction(const PVActionMedia &action, quint64 page);

    PVViewController *m_reader;
};
