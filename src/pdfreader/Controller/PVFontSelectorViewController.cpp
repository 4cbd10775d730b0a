/*
 * Fills two lists with a check mark, one of font families and one of the faces in a family, and
 * reports the picked row to a delegate. Both are built in viewDidLoad() with the same free
 * functions, which make each row a widget and later find its labels again by object name. Row
 * numbers index the family or face array directly, so list and array must keep the same order. A
 * selection set before the list exists is only stored, and the rows pick it up as they are built.
 * A disclosure button leads from the first list to the second.
 */
#include "pdfreader/Controller/PVFontSelectorViewController.h"

#include "pdf/PVGlobals.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFontListCheck = QStringLiteral("\u2714");

void fontListApplyTheme(QWidget *row);

// A row: the check label (25 wide), the name set in its font, an optional disclosure button.
QWidget *fontListRow(QListWidget *list, const QString &text, const QFont &font, bool disclosure, QToolButton **button)
{
    auto *row = new QWidget(list);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 2, 6, 2);
    layout->setSpacing(0);
    auto *check = new QLabel(row);
    check->setObjectName(QStringLiteral("PVFontListCheck"));
    check->setFixedWidth(25);
    QFont checkFont = check->font();
    checkFont.setPointSizeF(14);
    check->setFont(checkFont);
    // Text in the list's text colour, which the theme sets (not the window's).
    check->setForegroundRole(QPalette::Text);
    layout->addWidget(check);
    auto *name = new QLabel(text, row);
    name->setObjectName(QStringLiteral("PVFontListName"));
    name->setFont(font);
    name->setForegroundRole(QPalette::Text);
    // A long name is cut at the list's edge, where the disclosure button stays in view.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(name, 1);
    // The out parameter is written only when there is a disclosure button, so the caller must
    // start it at null.
    if (disclosure) {
        auto *more = new QToolButton(row);
        more->setObjectName(QStringLiteral("PVFontListDisclosure"));
        more->setText(QStringLiteral("\u24D8"));
        more->setAutoRaise(true);
        layout->addWidget(more);
        if (button)
            *button = more;
    }
    // Comes last, because the theme reaches only the children that exist by now.
    fontListApplyTheme(row);
    return row;
}

// The rows' labels in the theme's text colour (labels inside a list take the window's colour).
void fontListApplyTheme(QWidget *row)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor text = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor();
    if (!text.isValid())
        return;
    for (QWidget *child : row->findChildren<QWidget *>()) {
        QPalette palette = child->palette();
        // The row's labels draw with Text and the tool button with ButtonText; WindowText is a
        // label's default role.
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
        child->setPalette(palette);
    }
}

QListWidget *fontListWidget(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget(owner);
    // Each row is set in its own font, so heights differ and one row's size cannot stand for all.
    list->setUniformItemSizes(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(list);
    return list;
}

QString fontListCheckText(const QListWidget *list, int row)
{
    // item() returns null for a row out of range, so a missing list, row or widget ends in an
    // empty string, the same answer as for an unchecked row.
    QListWidgetItem *item = list ? list->item(row) : nullptr;
    QWidget *widget = item ? list->itemWidget(item) : nullptr;
    auto *check = widget ? widget->findChild<QLabel *>(QStringLiteral("PVFontListCheck")) : nullptr;
    return check ? check->text() : QString();
}

void fontListSetCheck(QListWidget *list, int row, bool checked)
{
    QListWidgetItem *item = list ? list->item(row) : nullptr;
    QWidget *widget = item ? list->itemWidget(item) : nullptr;
    if (auto *check = widget ? widget->findChild<QLabel *>(QStringLiteral("PVFontListCheck")) : nullptr)
        check->setText(checked ? kFontListCheck : QString());
}

void fontListApplyThemeToRows(QListWidget *list)
{
    // The list is null until viewDidLoad() has run; the loop condition covers a colour change that
    // comes earlier.
    for (int row = 0; list && row < list->count(); ++row)
        if (QWidget *widget = list->itemWidget(list->item(row)))
            fontListApplyTheme(widget);
}

QString fontListFaceName(const OVFontFace &face)
{
    return face.style.isEmpty() ? face.postScriptName : face.style;
}

} // namespace

// Starts from the family and adds only what is known: an empty style leaves the family's default
// face, and a size of 0 leaves Qt's default size, since setPointSizeF() takes only positive
// values. The PostScript name plays no part.
QFont PVFontChoice::font() const
{
    QFont made(family);
    if (!style.isEmpty())
        made.setStyleName(style);
    if (pointSize > 0)
        made.setPointSizeF(pointSize);
    return made;
}

// ---- Families ----

PVFontSelectorViewController::PVFontSelectorViewController(QWidget *parent) : OVPopoverContentViewController(parent)
{
    setObjectName(QStringLiteral("PVFontSelectorViewController"));
    setTitleText(PVLocalize(QStringLiteral("Font")));
    setPreferredContentSize(QSize(320, 480));
}

void PVFontSelectorViewController::setSelectedFont(const PVFontChoice &font)
{
    m_selectedFont = font;
    // Every row is redone, so the former check goes as the new one appears.
    if (m_list)
        for (int row = 0; row < m_familyNames.size(); ++row)
            updateRow(row);
}

void PVFontSelectorViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    // Grouped by family first, as a row needs its face count. The hash gives its keys in no fixed
    // order, hence the sort.
    for (const OVFontFace &face : OVInstalledFonts::faces())
        m_faces[face.family].append(face);
    m_familyNames = m_faces.keys();
    std::sort(m_familyNames.begin(), m_familyNames.end(),
              [](const QString &a, const QString &b) { return OVInstalledFonts::compareNames(a, b) < 0; });
    if (OVNavigationItem *item = OVNavigationItem::navigationItemOf(this))
        item->setTitle(titleText());
    m_list = fontListWidget(this);
    m_list->setObjectName(QStringLiteral("PVFontSelectorList"));
    for (int row = 0; row < m_familyNames.size(); ++row) {
        const QString family = m_familyNames.at(row);
        QFont font(family);
        font.setPointSizeF(16);
        QToolButton *button = nullptr;
        // Constructing the item with the list appends it, so its position equals row. The order
        // below matters: updateRow() finds the check label through itemWidget() and would change
        // nothing before setItemWidget().
        auto *item = new QListWidgetItem(m_list);
        QWidget *widget = fontListRow(m_list, family, font, m_faces.value(family).size() >= 2, &button);
        // The view does not measure item widgets; without this hint the row would get the height
        // of an empty item.
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
        if (button)
            connect(button, &QToolButton::clicked, this, [this, row] { showFacesForRow(row); });
        updateRow(row);
    }
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectRow(m_list->row(item)); });
}

void PVFontSelectorViewController::updateColorScheme()
{
    OVPopoverContentViewController::updateColorScheme();
    fontListApplyThemeToRows(m_list);
}

void PVFontSelectorViewController::showEvent(QShowEvent *event)
{
    OVPopoverContentViewController::showEvent(event);
    if (m_list && m_selectedRow >= 0)
        m_list->scrollToItem(m_list->item(m_selectedRow), QAbstractItemView::PositionAtCenter);
}

void PVFontSelectorViewController::updateRow(int row)
{
    // Compares the family only, so a selected bold face still checks its family here. The null
    // test keeps an empty selection from matching an empty name.
    const bool checked = !m_selectedFont.isNull() && m_familyNames.value(row) == m_selectedFont.family;
    fontListSetCheck(m_list, row, checked);
    if (checked)
        m_selectedRow = row;
}

QString PVFontSelectorViewController::checkTextForRow(int row) const
{
    return fontListCheckText(m_list, row);
}

QToolButton *PVFontSelectorViewController::disclosureButtonForRow(int row) const
{
    QListWidgetItem *item = m_list ? m_list->item(row) : nullptr;
    QWidget *widget = item ? m_list->itemWidget(item) : nullptr;
    return widget ? widget->findChild<QToolButton *>(QStringLiteral("PVFontListDisclosure")) : nullptr;
}

void PVFontSelectorViewController::selectRow(int row)
{
    if (row < 0 || row >= m_familyNames.size())
        return;
    // The style and PostScript name stay empty, which means the family's default face. Only the
    // point size comes from the old selection, so it must be read before that is overwritten. With
    // 18 points selected, a tap gives the new family at 18, not at the 16 its row is drawn in.
    // Tapping the checked row again still tells the delegate.
    PVFontChoice choice;
    choice.family = m_familyNames.at(row);
    choice.pointSize = m_selectedFont.pointSize;
    m_selectedFont = choice;
    // Kept because m_selectedRow moves on the next line, while the old row still has to lose its
    // check.
    const int previous = m_selectedRow;
    m_selectedRow = row;
    if (previous >= 0 && previous != row)
        fontListSetCheck(m_list, previous, false);
    updateRow(row);
    if (m_delegate)
        m_delegate->fontSelectorViewControllerDidSelectFont(this, choice);
}

PVFontStyleViewController *PVFontSelectorViewController::showFacesForRow(int row)
{
    if (row < 0 || row >= m_familyNames.size())
        return nullptr;
    auto *faces = new PVFontStyleViewController(m_familyNames.at(row));
    faces->setSelectedFont(m_selectedFont);
    // A cast across two unrelated interfaces: it gives null when there is no delegate or when the
    // delegate's class does not implement the face interface as well, and the face list then
    // reports to nobody.
    faces->setDelegate(dynamic_cast<PVFontStyleViewControllerDelegate *>(m_delegate));
    // Outside a navigation stack the face list becomes a window owned by this one; it is not shown
    // here, so the caller has to show it.
    if (auto *navigation = OVNavigationController::navigationControllerOf(this))
        navigation->pushViewController(faces, true);
    else
        faces->setParent(this, Qt::Window);
    return faces;
}

// ---- Faces ----

PVFontStyleViewController::PVFontStyleViewController(const QString &fontFamilyName, QWidget *parent)
    : OVPopoverContentViewController(parent), m_familyName(fontFamilyName)
{
    setObjectName(QStringLiteral("PVFontStyleViewController"));
    setTitleText(fontFamilyName);
    setPreferredContentSize(QSize(320, 480));
    // Read at construction, so the name lists can answer before the view is loaded.
    m_faces = OVInstalledFonts::facesOfFamily(fontFamilyName);
}

QStringList PVFontStyleViewController::fullFontNames() const
{
    QStringList names;
    for (const OVFontFace &face : m_faces)
        names.append(face.postScriptName);
    return names;
}

QStringList PVFontStyleViewController::fontNames() const
{
    // A face without a readable style name keeps its row under its PostScript name, so the two
    // lists stay row by row.
    QStringList names;
    for (const OVFontFace &face : m_faces)
        names.append(fontListFaceName(face));
    return names;
}

void PVFontStyleViewController::setSelectedFont(const PVFontChoice &font)
{
    m_selectedFont = font;
    if (m_list)
        for (int row = 0; row < m_faces.size(); ++row)
            updateRow(row);
}

void PVFontStyleViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    if (OVNavigationItem *item = OVNavigationItem::navigationItemOf(this))
        item->setTitle(m_familyName);
    m_list = fontListWidget(this);
    m_list->setObjectName(QStringLiteral("PVFontStyleList"));
    for (int row = 0; row < m_faces.size(); ++row) {
        const OVFontFace &face = m_faces.at(row);
        // The 16 points are for drawing the row only; selectRow() makes its choice with the size
        // of the selection.
        PVFontChoice choice{face.family, face.postScriptName, face.style, 16};
        auto *item = new QListWidgetItem(m_list);
        QWidget *widget = fontListRow(m_list, fontListFaceName(face), choice.font(), false, nullptr);
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
        updateRow(row);
    }
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectRow(m_list->row(item)); });
}

void PVFontStyleViewController::updateColorScheme()
{
    OVPopoverContentViewController::updateColorScheme();
    fontListApplyThemeToRows(m_list);
}

void PVFontStyleViewController::updateRow(int row)
{
    // Faces are told apart by PostScript name. A choice made in the family list has none and so
    // checks no face, even one whose own name is empty.
    const bool checked = !m_selectedFont.postScriptName.isEmpty() && m_faces.value(row).postScriptName == m_selectedFont.postScriptName;
    fontListSetCheck(m_list, row, checked);
    if (checked)
        m_selectedRow = row;
}

QString PVFontStyleViewController::checkTextForRow(int row) const
{
    return fontListCheckText(m_list, row);
}

void PVFontStyleViewController::selectRow(int row)
{
    if (row < 0 || row >= m_faces.size())
        return;
    const OVFontFace &face = m_faces.at(row);
    // Unlike a family choice, this one names the exact face. With 12 points selected, tapping a
    // bold face gives its family, PostScript name and style at 12.
    const PVFontChoice choice{face.family, face.postScriptName, face.style, m_selectedFont.pointSize};
    m_selectedFont = choice;
    const int previous = m_selectedRow;
    m_selectedRow = row;
    if (previous >= 0 && previous != row)
        fontListSetCheck(m_list, previous, false);
    updateRow(row);
    if (m_delegate)
        m_delegate->fontStyleViewControllerDidSelectFont(this, choice);
}
