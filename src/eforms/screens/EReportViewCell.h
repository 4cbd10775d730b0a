#pragma once

#include "ui/OVTableViewCell.h"

#include <QPointer>

class EReport;
class OVICUDateFormat;
class QLabel;

// One eForm in the eForms lists: name, remark and the file information the preference
// "eformCellFileInfo" chooses (date, server file, size). A form whose archive is not on the
// device is dimmed and takes no touches; a downloaded form in the trash keeps full labels and a
// dimmed icon.
class EReportViewCell : public OVTableViewCell
{
    Q_OBJECT
public:
    explicit EReportViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    // The height a row needs: a line each for the name, the remark and the file information.
    static int rowHeight();

    EReport *eReport() const { return m_eReport; }
    // Stores the record (when it differs) and always fills the cell again.
    void setEReport(EReport *report);
    OVManagedObject *cellEntityObject() const override;

    QLabel *iconImage() const { return m_iconImage; }
    QLabel *displayNameLabel() const { return m_displayNameLabel; }
    QLabel *serverPathLabel() const { return m_serverPathLabel; }
    QLabel *submittedDateLabel() const { return m_submittedDateLabel; }
    QLabel *fileSizeLabel() const { return m_fileSizeLabel; }
    QLabel *userRemarkLabel() const { return m_userRemarkLabel; }
    QLabel *badgeNewIcon() const { return m_badgeNewIcon; }
    // Whether the row takes touches (a downloaded form).
    bool isSelectable() const { return m_selectable; }
    // The transparency given to one of the cell's views (1.0 when none was given).
    static double alphaOf(const QWidget *view);

    void updateCell() override;
    void configureCellAttributes();
    void setFileForAttribute(const QString &attribute);
    // "<word>: <date>" by state; no text without a submitted date (the label is emptied then).
    QString getSubmittedDate();
    static OVICUDateFormat &dateFormatter();
    // Queued on the main thread, also when called there.
    void updateColorScheme();

    void setSelected(bool selected, bool animated) override { OVTableViewCell::setSelected(selected, animated); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void setAlpha(QWidget *view, double alpha);
    QList<QLabel *> labels() const;

    EReport *m_eReport = nullptr;
    QLabel *m_iconImage = nullptr;
    QLabel *m_displayNameLabel = nullptr;
    QLabel *m_serverPathLabel = nullptr;
    QLabel *m_submittedDateLabel = nullptr;
    QLabel *m_fileSizeLabel = nullptr;
    QLabel *m_userRemarkLabel = nullptr;
    QLabel *m_badgeNewIcon = nullptr;
    bool m_selectable = true;
    bool m_colorUpdateQueued = false;
    QPointer<QObject> m_appliedTheme;
};
