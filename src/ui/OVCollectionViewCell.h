#pragma once

#include <QString>
#include <QWidget>

class OVCollectionView;

// One reusable cell of a collection view. The collection view makes cells through the maker
// registered under a reuse identifier, shows each for one item while the item is in view, and
// hands an idle cell to the next item of the same registration; prepareForReuse() runs before a
// cell shows another item, so a subclass clears what the last item left there. Main thread only.
class OVCollectionViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit OVCollectionViewCell(QWidget *parent = nullptr);
    ~OVCollectionViewCell() override;

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // The item the cell shows: its identifier and its index in the current snapshot (-1 idle).
    QString itemIdentifier() const { return m_itemIdentifier; }
    int itemIndex() const { return m_itemIndex; }
    OVCollectionView *collectionView() const { return m_collectionView; }

    bool isSelected() const { return m_selected; }
    // A subclass that marks selection overrides it and calls the base.
    virtual void setSelected(bool selected);
    virtual void prepareForReuse() {}

private:
    friend class OVCollectionView;
    OVCollectionView *m_collectionView = nullptr;
    QString m_reuseIdentifier;
    QString m_itemIdentifier;
    int m_itemIndex = -1;
    bool m_selected = false;
    // Configured for its item and not asked to reload since.
    bool m_configured = false;
};
