#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Opens the way for the pointer to a view laid over a page. The page and the views it sits in let
// presses through to the zoom view below (Qt's hit test then skips them with all their children),
// so a view over the page that must take presses itself (a drawing or a selection under way)
// makes them hit-testable while it is shown, and gives them back their pass-through when it is
// hidden, moved to another page or gone. Several such views may share ancestors: each ancestor
// takes presses while any of them is shown.
class PVPointerPassage : public QObject
{
public:
    explicit PVPointerPassage(QWidget *overlay);
    ~PVPointerPassage() override;

    // The ancestors currently held open (for tests and logs).
    QList<QWidget *> openedAncestors() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();

    QWidget *m_overlay = nullptr;
    QList<QPointer<QWidget>> m_opened;
    bool m_isOpen = false;
};
