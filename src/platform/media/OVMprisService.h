/*
 * Declares the bus-facing side of the now-playing centre: a service object that owns the bus name,
 * and two adaptors that give it the MPRIS root and player interfaces. A property read goes from
 * the adaptor to the service or the centre and is worked out on the spot. A method call goes the
 * other way, into the centre's command handlers. The service must register successfully before
 * announceChanges() sends anything.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class OVNowPlayingCenter;

// The now-playing centre on the session bus as an MPRIS player (org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2). Calls from the bus run the centre's
// command handlers; changes of what plays are announced with PropertiesChanged. Main thread.
class OVMprisService : public QObject
{
    Q_OBJECT
public:
    // The centre becomes the QObject parent and so owns the service. Nothing reaches the bus until
    // registerOnSessionBus() is called.
    explicit OVMprisService(OVNowPlayingCenter *center);
    ~OVMprisService() override;

    // Takes a name on the session bus and registers the object; false without a session bus.
    bool registerOnSessionBus();
    QString busName() const { return m_busName; }

    OVNowPlayingCenter *center() const { return m_center; }
    QVariantMap metadata() const;
    QString playbackStatus() const;
    // Announces the player's changed properties.
    void announceChanges();

private:
    // Not owned. As a child, the service may be destroyed while the centre's QObject base is being
    // torn down, so the destructor must not use this pointer.
    OVNowPlayingCenter *m_center;
    // Set once a name has been taken; empty doubles as the "not registered" state.
    QString m_busName;
};

// The root interface answers with constants: the app offers no quit, raise or track list over the
// bus. The property names are the D-Bus names clients ask for, so renaming one changes the public
// interface.
class OVMprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit OVMprisRootAdaptor(OVMprisService *service) : QDBusAbstractAdaptor(service) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Orvanta"); }
    QString desktopEntry() const { return QStringLiteral("orvanta"); }
    // Empty lists go with OpenUri() on the player interface, which opens nothing.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // Raise and Quit must exist because the interface lists them; canRaise() and canQuit()
    // announce that they do nothing.
    void Raise() {}
    void Quit() {}
};

// Keeps no playback state of its own. The properties have no WRITE part, so clients cannot set
// rate or volume. The public slots are exported as D-Bus methods under their exact names, which
// explains the capitals.
class OVMprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit OVMprisPlayerAdaptor(OVMprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}
    QString playbackStatus() const { return m_service->playbackStatus(); }
    double rate() const;
    QVariantMap metadata() const { return m_service->metadata(); }
    double volume() const { return 1.0; }
    qlonglong position() const;
    double minimumRate() const { return 0.5; }
    double maximumRate() const { return 2.0; }
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    // Goes with the empty Seek() and SetPosition() below; if seeking is ever offered, all three
    // have to change together.
    bool canSeek() const { return false; }
    // Under MPRIS a false here would make clients disregard the other Can properties, so it stays
    // true and the separate handlers decide what is offered.
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    OVMprisService *m_service;
};
