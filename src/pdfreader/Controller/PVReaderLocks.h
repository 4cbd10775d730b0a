#pragma once

#include <QObject>
#include <QPointF>

class PVViewController;

// The locks of one reader screen: the view lock (pages neither scroll nor zoom), the rotation
// lock, text selection, the nesting lock of the drawing modes that takes all three, and the lock
// of the swipes of the split screens around the reader. The reader owns it; a drawing mode of the
// annotation bar takes and gives back its lock. Main thread only.
class PVReaderLocks : public QObject
{
    Q_OBJECT
public:
    explicit PVReaderLocks(PVViewController *reader);
    // A rotation lock still held goes with the reader.
    ~PVReaderLocks() override;

    bool isViewLockEnabled() const { return m_viewLockEnabled; }
    // Pages neither scroll nor zoom (zoom stays with twoFingerZoomDuringDrawingEnabled).
    void setViewLockEnabled(bool on);
    // A two-finger pan of delta (screen points) over a page, in two-finger scroll mode: the
    // pages follow the fingers and settle on a page when they lift.
    void panPagesWithTwoFingers(Qt::GestureState state, const QPointF &delta);
    // Holds the process-wide rotation lock while on: a resize across the window's aspect then
    // keeps the page layout of the orientation the lock was taken in.
    bool isRotationLockEnabled() const { return m_rotationLockEnabled; }
    void setRotationLockEnabled(bool on);
    bool shouldAutorotate() const { return !m_rotationLockEnabled; }
    // The orientation the rotation lock was taken in (landscape: a window wider than tall).
    bool lockedLandscape() const { return m_lockedLandscape; }
    bool isTextSelectionEnabled() const { return m_textSelectionEnabled; }
    void setTextSelectionEnabled(bool on) { m_textSelectionEnabled = on; }
    // The lock of drawing modes: view and rotation locked, text selection off. Locks nest; the
    // first saves the settings, the last unlock restores them.
    void lockController();
    void unlockController();
    bool isControllerLocked() const { return m_lockCount > 0; }
    // Locks (or gives back) the swipes of every split screen around the reader, so a stroke of a
    // drawing mode does not open the split screen's contents; whether one was found.
    bool lockPanGestureOfParentSplitViewEnabled(bool lock);

Q_SIGNALS:
    // The rotation lock was let go: the window may have turned meanwhile, the reader lays out
    // for what it is now.
    void rotationLockReleased();

private:
    PVViewController *m_reader;
    bool m_viewLockEnabled = false;
    bool m_viewLockPagingScrollViewScrollEnabled = true;
    bool m_rotationLockEnabled = false;
    bool m_lockedLandscape = false;
    bool m_textSelectionEnabled = true;
    quint64 m_lockCount = 0;
    bool m_savedRotationLock = false;
    bool m_savedViewLock = false;
    bool m_savedTextSelection = true;
};
