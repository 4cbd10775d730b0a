#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one start of the app asks for: app links ("orvanta..." URLs), files to take in, and the
// application that handed the files over. It is read from the command line of a start, and is
// the message a second start sends to the running instance over the single-instance socket.
//
// The message is a first line "orvanta-open 1" and then one line per item, "link VALUE",
// "file VALUE" or "source-app VALUE", each value percent-encoded (so a newline in a file name
// cannot start a line of its own). decode() refuses the whole message when any line breaks
// these rules; it does not look at the disk. Plain value type, any thread.
class OVLaunchRequest
{
public:
    QStringList links;
    // Absolute paths.
    QStringList files;
    QString sourceApplication;

    bool isEmpty() const { return links.isEmpty() && files.isEmpty(); }

    // From the application's arguments (the program name first): "--source-app ID" (or
    // "--source-app=ID") names the handing application; other "--" options are the app's own and
    // are passed over; an argument that is an app link is a link; a "file:" URL or a path of an
    // existing file is a file, made absolute. Anything else (a missing file, another scheme) is
    // left out, with a log line.
    static OVLaunchRequest fromArguments(const QStringList &arguments);

    QByteArray encoded() const;
    // The request of a well-formed message; false, with the reason, for anything else.
    static bool decode(const QByteArray &message, OVLaunchRequest *request, QString *reason = nullptr);

    // Whether text is a link of the app's own scheme ("orvanta", "orvanta-..." and the like).
    static bool isAppLink(const QString &text);

    static constexpr int maximumItemCount = 16;
    static constexpr int maximumValueLength = 4096;

    bool operator==(const OVLaunchRequest &) const = default;
};
