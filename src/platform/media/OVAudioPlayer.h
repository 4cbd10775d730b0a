#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <functional>
#include <memory>

// Plays one audio file: play, pause, stop, seek, the position and duration in seconds, and the
// playback rate. The file is opened with load(); a file that cannot be read fails there, one that
// turns out not to decode reports through decodeErrorHandler once the backend knows. The end of
// the file reports through finishedHandler. Both handlers run on the thread that made the player.
//
// The backend is Qt Multimedia, in the on-demand module; make() gives it, or what a test installed
// with setMaker(). Main thread.
class OVAudioPlayer
{
public:
    virtual ~OVAudioPlayer() = default;

    // False, with an error, when the file is missing or cannot be read.
    virtual bool load(const QString &path, OVError *error = nullptr) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops playing; the position stays where it was.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Seconds; 0 while the duration is not yet known.
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual float rate() const = 0;
    virtual void setRate(float rate) = 0;

    // Run when the file has played to its end; true unless playing broke off.
    std::function<void(bool successfully)> finishedHandler;
    // Run when the file cannot be decoded, or played at all (no audio output: ErrorNoOutput);
    // the player has stopped.
    std::function<void(const OVError &error)> decodeErrorHandler;

    using Maker = std::function<std::unique_ptr<OVAudioPlayer>()>;
    // A new player from the installed maker, else from the on-demand module; null (with the
    // error) when the module cannot give one.
    static std::unique_ptr<OVAudioPlayer> make(OVError *error = nullptr);
    // Installs a maker (tests: a backend on the test's clock); an empty one restores the module's.
    static void setMaker(Maker maker);

    // The error domain of load and decode failures.
    static QString errorDomain() { return QStringLiteral("OVAudioPlayer"); }
    enum ErrorCode { ErrorUnreadable = 1, ErrorUndecodable = 2, ErrorNoBackend = 3, ErrorNoOutput = 4 };
};
