#pragma once

#include <QLabel>

// A one-line label of a list row: it takes the room its row leaves it, not the width of its text,
// and a text longer than that room ends in an ellipsis instead of pushing the row's other parts
// over each other. text() stays the whole text. GUI thread.
class OVElidingLabel : public QLabel
{
public:
    explicit OVElidingLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
