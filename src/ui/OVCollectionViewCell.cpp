/*
 * Stores a cell's selected flag and schedules a repaint only when the flag really changes.
 */
#include "ui/OVCollectionViewCell.h"

OVCollectionViewCell::OVCollectionViewCell(QWidget *parent) : QWidget(parent) {}

OVCollectionViewCell::~OVCollectionViewCell() = default;

void OVCollectionViewCell::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}
