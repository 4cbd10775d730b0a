#pragma once

#include "ui/OVSortControllerProtocol.h"

#include <QObject>
#include <QPointer>
#include <memory>

class OVSortState;

// The base of every module's sort controller: offers the module's sort and view columns as menu
// items and owns the module's sort state, read from the user defaults on first use and written
// back at every change of column, order or view. A module subclass overrides the six column and
// key operations; the state is read through them, so it is loaded on first use rather than in
// the constructor, where a subclass's overrides are not yet in force.
class OVSortController : public QObject, public OVSortControllerProtocol
{
    Q_OBJECT
public:
    explicit OVSortController(QObject *parent = nullptr);
    ~OVSortController() override;

    QString title() const override { return m_title; }
    void setTitle(const QString &title) override { m_title = title; }

    // The module's overrides.
    QStringList sortColums() const override { return {}; }
    QStringList sortColumNames() const override { return {}; }
    virtual QString keyForPersistingSortState() const { return {}; }
    virtual std::unique_ptr<OVSortState> defaultSortState() const;
    QStringList viewColums() const override { return {}; }
    QStringList viewColumNames() const override { return {}; }

    // Never null: the stored state, or the default state when nothing usable is stored.
    OVSortState *sortState() override;
    // Takes the state over and stores it from now on at every change.
    void setSortState(OVSortState *sortState) override;

    std::unique_ptr<OVSortState> readStateFromUserDefaults() const;
    void writeStateToUserDefaults(const OVSortState *state) const;

    OVMenuItemList sortColumnsAsMenuItems() const override;
    OVMenuItemList viewColumsAsMenuItems() const override;
    qint64 indexForSortColumn(const QString &sortColumn) const override;
    qint64 indexForViewColumn(const QString &viewColumn) const override;

private:
    void sortStateDidChange();

    QString m_title;
    QPointer<OVSortState> m_sortState;
    bool m_loaded = false;
};
