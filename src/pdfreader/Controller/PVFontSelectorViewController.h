#pragma once

#include "platform/application/OVInstalledFonts.h"
#include "ui/OVPopoverContentViewController.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QToolButton;

// A font chosen in the font lists: its family, the face's PostScript name (empty for the family's
// default face) and the point size, which every choice carries over from the font the list was
// opened with (the lists choose a face, never a size).
struct PVFontChoice
{
    QString family;
    QString postScriptName;
    QString style;
    double pointSize = 0;

    bool isNull() const { return family.isEmpty(); }
    QFont font() const;
};

class PVFontSelectorViewController;
class PVFontStyleViewController;

class PVFontSelectorViewControllerDelegate
{
public:
    virtual ~PVFontSelectorViewControllerDelegate() = default;
    virtual void fontSelectorViewControllerDidSelectFont(PVFontSelectorViewController *list, const PVFontChoice &font) = 0;
};

class PVFontStyleViewControllerDelegate
{
public:
    virtual ~PVFontStyleViewControllerDelegate() = default;
    virtual void fontStyleViewControllerDidSelectFont(PVFontStyleViewController *list, const PVFontChoice &font) = 0;
};

// The installed font families, each row set in its own family at 16 points, sorted without
// regard to case; a "✔" before the selected family; a disclosure button on a family of several
// faces opens its face list on the navigation stack. A tap selects the family at the point size
// of the selection and tells the delegate at once; the list stays. Main thread.
class PVFontSelectorViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit PVFontSelectorViewController(QWidget *parent = nullptr);

    PVFontChoice selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const PVFontChoice &font);
    PVFontSelectorViewControllerDelegate *delegate() const { return m_delegate; }
    // The face lists it opens get the delegate too when it also takes their choices.
    void setDelegate(PVFontSelectorViewControllerDelegate *delegate) { m_delegate = delegate; }

    QStringList fontFamilyNames() const { return m_familyNames; }
    int selectedRow() const { return m_selectedRow; }
    QListWidget *listWidget() const { return m_list; }
    // The row's check text ("✔" or empty) and disclosure button (none for a single face).
    QString checkTextForRow(int row) const;
    QToolButton *disclosureButtonForRow(int row) const;
    void selectRow(int row);
    // The face list of the row's family, pushed onto the list's navigation controller.
    PVFontStyleViewController *showFacesForRow(int row);

    void updateColorScheme() override;

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;

private:
    void updateRow(int row);

    QStringList m_familyNames;
    QHash<QString, QList<OVFontFace>> m_faces;
    PVFontChoice m_selectedFont;
    PVFontSelectorViewControllerDelegate *m_delegate = nullptr;
    QListWidget *m_list = nullptr;
    int m_selectedRow = -1;
};

// The faces of one family, each row labelled with its style name (its PostScript name where it
// names none) and set in that face, sorted by PostScript name; "✔" before the selected face.
// Main thread.
class PVFontStyleViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit PVFontStyleViewController(const QString &fontFamilyName, QWidget *parent = nullptr);

    QString fontFamilyName() const { return m_familyName; }
    QStringList fullFontNames() const;
    QStringList fontNames() const;
    PVFontChoice selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const PVFontChoice &font);
    PVFontStyleViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVFontStyleViewControllerDelegate *delegate) { m_delegate = delegate; }
    int selectedRow() const { return m_selectedRow; }
    QString checkTextForRow(int row) const;
    QListWidget *listWidget() const { return m_list; }
    void selectRow(int row);
    void updateColorScheme() override;

protected:
    void viewDidLoad() override;

private:
    void updateRow(int row);

    QString m_familyName;
    QList<OVFontFace> m_faces;
    PVFontChoice m_selectedFont;
    PVFontStyleViewControllerDelegate *m_delegate = nullptr;
    QListWidget *m_list = nullptr;
    int m_selectedRow = -1;
};
