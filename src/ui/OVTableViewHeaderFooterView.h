#pragma once

#include <QWidget>

class QLabel;

// A list section header with a small round badge beside its title that shows the number of
// elements of the section. The badge stays hidden until a count is set; a count of 0 shows 0.
class OVTableViewHeaderFooterView : public QWidget
{
    Q_OBJECT
public:
    explicit OVTableViewHeaderFooterView(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
    ~OVTableViewHeaderFooterView() override;

    // A section header of a list: its title and number of rows, in the theme's colours.
    static OVTableViewHeaderFooterView *sectionHeader(const QString &reuseIdentifier, const QString &title, qint64 numberOfElements);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *backgroundView() const { return m_backgroundView; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *detailTextLabel() const { return m_detailTextLabel; }
    QLabel *countLabel() const { return m_countLabel; }
    qint64 numberOfElements() const { return m_numberOfElements; }
    void setNumberOfElements(qint64 numberOfElements);

    void updateColorScheme();
    // Colours any list section header from the theme in force: its text label in "textColor" and
    // its content in "navigationbarColor" (the filter sheets' section headers).
    static void themeSectionHeaderView(QWidget *headerView);

    QSize sizeHint() const override { return QSize(320, 44); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutBadge();

    QString m_reuseIdentifier;
    QWidget *m_backgroundView = nullptr;
    QWidget *m_contentView = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_detailTextLabel = nullptr;
    QLabel *m_countLabel = nullptr;
    qint64 m_numberOfElements = 0;
    int m_observerToken = 0;
};
