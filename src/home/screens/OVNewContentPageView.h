#pragma once

#include <QPointer>
#include <QWidget>

class OVNewContentListModel;
class OVThemeColorsSwiftUI;
class QLabel;
class QListView;

// One page of the new-content sheet: a header ("Documents: 3") above a plain list with one row
// per element of the page's live list, in list order, in the sheet's theme colours. The header
// count follows the list. Rows take no taps. Main thread only.
class OVNewContentPageView : public QWidget
{
    Q_OBJECT
public:
    OVNewContentPageView(const char *sectionWord, OVThemeColorsSwiftUI *themeColors, QWidget *parent = nullptr);

    QLabel *headerLabel() const { return m_headerLabel; }
    QListView *listView() const { return m_listView; }
    OVNewContentListModel *listModel() const { return m_model; }
    void applyThemeColors();

protected:
    // Called once by the page's constructor body: the page's live list.
    void setListModel(OVNewContentListModel *model);

private:
    void updateHeader();

    const char *m_sectionWord;
    QPointer<OVThemeColorsSwiftUI> m_themeColors;
    QLabel *m_headerLabel;
    QListView *m_listView;
    OVNewContentListModel *m_model = nullptr;
};
