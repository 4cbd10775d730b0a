#pragma once

#include "platform/store/OVManagedObjectContext.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// What a screen's lists were last fetched for: the view they show, and whether the store changed
// while the screen was hidden. Lists that follow the store themselves while shown stay right while
// hidden too, unless the store changed meanwhile: a screen shown again on the same view with no
// change between needs no fetch. Main thread only.
class OVShownLists
{
public:
    // Counts the changes of the context while the screen is hidden, for as long as both live.
    void follow(QWidget *screen, OVManagedObjectContext *context)
    {
        if (!screen || !context)
            return;
        QPointer<QWidget> watched(screen);
        const auto changed = [this, watched](const OVContextSaveInfo &) {
            if (watched && !watched->isVisible())
                m_storeChanged = true;
        };
        QObject::connect(context, &OVManagedObjectContext::didSave, screen, changed);
        QObject::connect(context, &OVManagedObjectContext::objectsDidChange, screen, changed);
    }
    bool areCurrentFor(const QString &view) const { return m_fetched && m_view == view && !m_storeChanged; }
    void markFetched(const QString &view)
    {
        m_fetched = true;
        m_view = view;
        m_storeChanged = false;
    }

private:
    QString m_view;
    bool m_fetched = false;
    bool m_storeChanged = false;
};
