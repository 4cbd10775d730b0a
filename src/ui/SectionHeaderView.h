#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class SectionHeaderViewDelegate;

// The older folder section header that draws itself: a caret (when the folder can be
// disclosed), a folder button and the folder's name on the theme's folder colour, open or
// closed, between a top and a bottom rule. A tap anywhere on it tells the delegate.
class SectionHeaderView : public QWidget
{
    Q_OBJECT
public:
    SectionHeaderView(const QRect &frame, const QString &title, int section, bool disclosureDisplay,
                      SectionHeaderViewDelegate *delegate, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    // Null when the header was made without disclosure.
    QToolButton *disclosureButton() const { return m_disclosureButton; }
    QToolButton *disclosureFolderButton() const { return m_disclosureFolderButton; }
    int sectionIndex() const { return m_sectionIndex; }
    SectionHeaderViewDelegate *delegate() const { return m_delegate; }
    bool opened() const { return m_opened; }
    void setOpened(bool opened);

    void touchAction();
    void touchActionWithUserAction(bool userAction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_disclosureButton = nullptr;
    QToolButton *m_disclosureFolderButton = nullptr;
    int m_sectionIndex = 0;
    SectionHeaderViewDelegate *m_delegate = nullptr;
    bool m_opened = false;
};
