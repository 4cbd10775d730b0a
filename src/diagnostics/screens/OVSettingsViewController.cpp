/*
 * Turns the entries of the shipped settings property list into a form whose editors read and write
 * OVPreferences directly, with no save step. The stack holds the form as its first page; a list of
 * values or the camera scanner is put on top as a further page and deleted when the user returns.
 * The constructor loads the entries, applies the theme and then builds the rows, in that order.
 * Changes made elsewhere reach the editors through reloadValues(). Text read from a QR code, by
 * camera or from a picture, ends in didScanString(), which passes it to the installed
 * configuration handler.
 */
#include "diagnostics/screens/OVSettingsViewController.h"

#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVQRCodeDecoder.h"
#include "ui/OVAppStyle.h"
#include "ui/OVKitIcons.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVQRCodeCameraScanner.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values of an entry's "Type" that the form understands. A group starts a new section, the
// other three make an editor; an entry of another type gets no row.
const QString kOVSettingsGroup = QStringLiteral("PSGroupSpecifier");
const QString kOVSettingsTextField = QStringLiteral("PSTextFieldSpecifier");
const QString kOVSettingsToggle = QStringLiteral("PSToggleSwitchSpecifier");
const QString kOVSettingsMultiValue = QStringLiteral("PSMultiValueSpecifier");

// Cell backgrounds stand a little off the table: lighter at night, darker by day.
QColor ovSettingsCellColor(const QColor &table)
{
    const bool night = OVThemeManager::sharedThemeManager()->currentTheme()
        == OVThemeManager::sharedThemeManager()->nightTheme();
    // Each channel moves by a tenth and is clamped to 0 to 1, and alpha is kept. By day a white
    // table (1.0) gives cells of 0.9; at night a channel of 0.08 becomes 0.18, and one of 0.95
    // stops at 1.0.
    const qreal step = night ? 0.1 : -0.1;
    return QColor::fromRgbF(qBound(0.0, table.redF() + step, 1.0), qBound(0.0, table.greenF() + step, 1.0),
                            qBound(0.0, table.blueF() + step, 1.0), table.alphaF());
}

// Each group of the form is a form layout of its own, whose label column is as wide as its
// own longest title: the groups' switches and fields would stand in columns of their own. Every
// title of the form takes the width of the longest one, again whenever a title's font changes.
// The titles' font and style changes come in bursts (a theme, a move of the form into the sheet's
// styles: one for each title): they are answered by one pass over the titles, queued behind the
// burst, not by one pass for each of them.
class OVSettingsLabelColumn : public QObject
{
public:
    explicit OVSettingsLabelColumn(QObject *parent) : QObject(parent) {}
    void add(QLabel *label)
    {
        m_labels << label;
        label->installEventFilter(this);
    }
    // Takes two passes, since the widest title must be known before a width is set. Titles with
    // hints of 80, 120 and 95 all get 120. The size hint does not include the minimum width set
    // here, so the column can also become narrower after a font change.
    void align()
    {
        m_alignQueued = false;
        int widest = 0;
        for (QLabel *label : std::as_const(m_labels)) {
            // The pointers are guarded, so a title deleted since add() is skipped.
            if (label)
                widest = qMax(widest, label->sizeHint().width());
        }
        for (QLabel *label : std::as_const(m_labels)) {
            if (label && label->minimumWidth() != widest)
                label->setMinimumWidth(widest);
        }
    }

protected:
    // Only watches: the event goes on to the title as usual. The flag lets the first change of a
    // burst post one event and holds back the rest until align() clears it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !m_alignQueued) {
            m_alignQueued = true;
            QCoreApplication::postEvent(this, new QEvent(alignEvent()));
        }
        return QObject::eventFilter(watched, event);
    }
    void customEvent(QEvent *event) override
    {
        // buildForm() also calls align() directly, which clears the flag. An event still in the
        // queue then finds nothing to do.
        if (event->type() == alignEvent() && m_alignQueued)
            align();
        else
            QObject::customEvent(event);
    }

private:
    static QEvent::Type alignEvent()
    {
        // Registered once for the process, on first use, so posting and receiving compare the same
        // number.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    QList<QPointer<QLabel>> m_labels;
    bool m_alignQueued = false;
};

}

// Lists the choices of one multi-value entry and ticks the stored one. It stores nothing itself: a
// click only emits valueChosen() with the key and the value, and the settings screen saves it and
// removes this page.
OVSpecifierValuesViewController::OVSpecifierValuesViewController(const QVariantMap &specifier, QWidget *parent)
    : QWidget(parent), m_specifier(specifier), m_tableView(new QListWidget(this))
{
    setObjectName(QStringLiteral("OVSpecifierValuesViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    auto *top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("\u2039 ") + OVLocalizedString("Settings"));
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    back->setMinimumSize(OVAppStyle::minimumTapSize, OVAppStyle::minimumTapSize);
    back->setCursor(Qt::PointingHandCursor);
    m_backButton = back;
    connect(back, &QToolButton::clicked, this, &OVSpecifierValuesViewController::backRequested);
    auto *title = new QLabel(OVLocalizedString(specifier.value(QStringLiteral("Title")).toString()), this);
    title->setObjectName(QStringLiteral("valuesTitle"));
    top->addWidget(back);
    top->addWidget(title, 1);
    layout->addLayout(top);
    layout->addWidget(m_tableView, 1);
    const QVariantList titles = specifier.value(QStringLiteral("Titles")).toList();
    const QVariantList values = specifier.value(QStringLiteral("Values")).toList();
    const QString key = specifier.value(QStringLiteral("Key")).toString();
    const QVariant current = OVPreferences::sharedInstance()->objectForKey(key);
    for (int i = 0; i < values.size(); ++i) {
        // Titles and values are paired by position, and a value without a title is shown as
        // itself. With values 0, 1, 2 and only two titles, the third row reads "2".
        auto *item = new QListWidgetItem(OVLocalizedString(titles.value(i, values.at(i)).toString()), m_tableView);
        item->setData(Qt::UserRole, values.at(i));
        // Compared as text, because the stored value and the listed one may differ in type: the
        // number 1 matches the string "1".
        item->setCheckState(current.toString() == values.at(i).toString() ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, 44));
    }
    connect(m_tableView, &QListWidget::itemClicked, this, [this, key](QListWidgetItem *item) {
        Q_EMIT valueChosen(key, item->data(Qt::UserRole));
    });
    applyTheme();
}

void OVSpecifierValuesViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    // Uses the same background and cell colours as the form, so the two pages of the stack look
    // alike.
    const QColor background = theme->colorForName(QStringLiteral("backgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    m_tableView->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: 0px; }"
                                              " QListWidget::item { background: %3; color: %2; }")
                                   .arg(background.name(), text.name(), ovSettingsCellColor(background).name()));
    if (auto *title = findChild<QLabel *>(QStringLiteral("valuesTitle")))
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(text.name()));
}

OVSettingsViewController::OVSettingsViewController(QWidget *parent)
    : OVDiagnosticsSheet(OVLocalizedString("Settings"), parent), m_stack(new QStackedWidget(this)),
      m_formScroll(new QScrollArea(this)), m_form(new QWidget), m_formLayout(new QVBoxLayout(m_form))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVSettingsViewController"));
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the form, which was made without a parent.
    m_formScroll->setWidget(m_form);
    // The form must be the first page: applyTheme() looks for value lists from index 1 on.
    m_stack->addWidget(m_formScroll);
    contentLayout()->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(m_stack);
    // Decided once, here. If the preference changes later, canBeShownAgain() returns false and a
    // new screen is needed. The button exists before applyTheme() runs below, so it is coloured
    // with the rest of the bar.
    if (OVPreferences::sharedInstance()->displaySettingsQRCodeButton()) {
        m_qrCodeButton = leadingButton();
        m_qrCodeButton->setObjectName(QStringLiteral("qrCodeButton"));
        m_qrCodeButton->setProperty("ovIconName", QStringLiteral("qrCodeIcon"));
        m_qrCodeButton->setToolTip(OVLocalizedString("Read configuration from QR code"));
        connect(m_qrCodeButton, &QToolButton::clicked, this, &OVSettingsViewController::scanQRCode);
    }
    loadSpecifiers();
    // The form's style sheet first: the rows made under it are polished once, as they show.
    applyTheme();
    buildForm();
}

OVSettingsViewController::~OVSettingsViewController() = default;

void OVSettingsViewController::loadSpecifiers()
{
    // The screen keeps the entries its rows were built from, which lets canBeShownAgain() compare
    // them with the file as it is now.
    m_specifiers = shippedSpecifiers();
}

QList<QVariantMap> OVSettingsViewController::shippedSpecifiers()
{
    // The shipped file is read once for each version of it, not at every open of the sheet.
    struct Read
    {
        QString path;
        QDateTime modified;
        // No file has this size, so the first call cannot match and does read the file.
        qint64 size = -1;
        QList<QVariantMap> specifiers;
    };
    static Read last;
    const QString path = OVBundle::pathForResource(QStringLiteral("Settings.bundle/Root.plist"));
    const QFileInfo file(path);
    // The list is reused only while path, modification time and size all agree; a change in one of
    // them causes a new read.
    if (last.path == path && last.modified == file.lastModified() && last.size == file.size())
        return last.specifiers;
    QList<QVariantMap> specifiers;
    // A file that cannot be read, or whose root is not a dictionary, gives an empty list, and the
    // form then has no rows. Array entries that are not dictionaries are skipped.
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (root && root->typeId() == QMetaType::QVariantMap) {
        for (const QVariant &entry : root->toMap().value(QStringLiteral("PreferenceSpecifiers")).toList()) {
            if (entry.typeId() == QMetaType::QVariantMap)
                specifiers << entry.toMap();
        }
    }
    last = Read{path, file.lastModified(), file.size(), specifiers};
    return specifiers;
}

// Tells whether this screen can be reused instead of making a new one. It checks the two things
// fixed at construction, the QR code button and the set of rows. Stored values may have changed in
// the meantime, since prepareToShowAgain() reads them again.
bool OVSettingsViewController::canBeShownAgain() const
{
    return (m_qrCodeButton != nullptr) == OVPreferences::sharedInstance()->displaySettingsQRCodeButton()
        && m_specifiers == shippedSpecifiers();
}

void OVSettingsViewController::prepareToShowAgain()
{
    // A values list left open goes, as it goes with a new screen.
    for (int index = m_stack->count() - 1; index >= 0; --index) {
        QWidget *screen = m_stack->widget(index);
        if (screen == m_formScroll)
            continue;
        m_stack->removeWidget(screen);
        screen->deleteLater();
    }
    m_stack->setCurrentWidget(m_formScroll);
    reloadValues();
    // Scrolls back to the top, where a new screen would start.
    m_formScroll->ensureVisible(0, 0);
}

// Called once, from the constructor: it appends rows and headers and does not clear earlier ones.
// Each editor is also stored under its key, which is how reloadValues() and editorForKey() find
// it.
void OVSettingsViewController::buildForm()
{
    m_formLayout->setContentsMargins(16, 8, 16, 16);
    m_formLayout->setSpacing(6);
    // A row's title and field are made in their group's box: made in the form and moved into the
    // box by the group's layout, each would take the form's styles twice (and say so to the
    // title column).
    QFormLayout *group = nullptr;
    QWidget *box = nullptr;
    // Opens the box of the current section when its first row needs it. A header with no rows
    // under it therefore gets no empty box, and rows before the first header still get one. Rows
    // may use `box` and `group` only after this has run.
    auto ensureGroup = [&] {
        if (!group) {
            box = new QWidget(m_form);
            box->setObjectName(QStringLiteral("settingsGroup"));
            box->setAutoFillBackground(true);
            group = new QFormLayout(box);
            group->setContentsMargins(12, 8, 12, 8);
            group->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            group->setRowWrapPolicy(QFormLayout::DontWrapRows);
            group->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
            m_formLayout->addWidget(box);
        }
    };
    // Owned by the form, so it lives as long as the titles it watches and can receive its queued
    // events.
    auto *column = new OVSettingsLabelColumn(m_form);
    // A row's title, in the column all groups share.
    const auto titled = [&column, &box](const QString &text) {
        auto *label = new QLabel(text, box);
        column->add(label);
        return label;
    };
    OVPreferences *preferences = OVPreferences::sharedInstance();
    for (const QVariantMap &specifier : std::as_const(m_specifiers)) {
        const QString type = specifier.value(QStringLiteral("Type")).toString();
        const QString key = specifier.value(QStringLiteral("Key")).toString();
        const QString title = OVLocalizedString(specifier.value(QStringLiteral("Title")).toString());
        if (type == kOVSettingsGroup) {
            auto *header = new QLabel(title.toUpper(), m_form);
            header->setObjectName(QStringLiteral("groupHeader"));
            m_groupHeaders << header;
            m_formLayout->addSpacing(10);
            m_formLayout->addWidget(header);
            // Ends the section: the next row makes ensureGroup() open a new box below this header.
            group = nullptr;
            continue;
        }
        // Without a key there is nothing to read or store, so the entry gets no row.
        if (key.isEmpty())
            continue;
        ensureGroup();
        if (type == kOVSettingsTextField) {
            auto *field = new QLineEdit(box);
            field->setObjectName(key);
            field->setText(preferences->stringForKey(key));
            if (specifier.value(QStringLiteral("IsSecure")).toBool())
                field->setEchoMode(QLineEdit::Password);
            // The signal comes on Return and when the field loses focus, so it can arrive with
            // nothing edited. The comparison avoids storing an unchanged text.
            connect(field, &QLineEdit::editingFinished, this, [field, key] {
                OVPreferences *store = OVPreferences::sharedInstance();
                if (store->stringForKey(key) != field->text())
                    store->setString(field->text(), key);
            });
            group->addRow(titled(title), field);
            m_editors.insert(key, field);
        } else if (type == kOVSettingsToggle) {
            auto *toggle = new QCheckBox(box);
            toggle->setObjectName(key);
            // A setting that is not offered shows as off and cannot be switched, whatever is
            // stored. The state is set before the signal is connected, so filling in the box
            // stores nothing.
            toggle->setChecked(preferences->boolForKey(key) && preferences->isSettingOffered(key));
            toggle->setEnabled(preferences->isSettingOffered(key));
            connect(toggle, &QCheckBox::toggled, this,
                    [key](bool on) { OVPreferences::sharedInstance()->setBool(on, key); });
            group->addRow(titled(title), toggle);
            m_editors.insert(key, toggle);
        } else if (type == kOVSettingsMultiValue) {
            auto *button = new QPushButton(box);
            button->setObjectName(key);
            button->setText(titleForValue(specifier, preferences->objectForKey(key)) + QStringLiteral("  ›"));
            // Captures the key, not the entry: presentValuesForKey() looks the entry up again at
            // each click.
            connect(button, &QPushButton::clicked, this, [this, key] { presentValuesForKey(key); });
            group->addRow(titled(title), button);
            m_editors.insert(key, button);
        }
    }
    m_formLayout->addStretch(1);
    // Done directly and not through the event queue, so the titles already line up when the form
    // first shows.
    column->align();
}

// Finds the title at the value's position, comparing as text. With values 0 and 1 and titles "Off"
// and "On", a stored 1 gives "On". A listed value without a title, or a value that is not listed,
// is returned as its own text.
QString OVSettingsViewController::titleForValue(const QVariantMap &specifier, const QVariant &value) const
{
    const QVariantList values = specifier.value(QStringLiteral("Values")).toList();
    const QVariantList titles = specifier.value(QStringLiteral("Titles")).toList();
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i).toString() == value.toString())
            return OVLocalizedString(titles.value(i, values.at(i)).toString());
    }
    return value.toString();
}

QWidget *OVSettingsViewController::editorForKey(const QString &key) const
{
    return m_editors.value(key);
}

QWidget *OVSettingsViewController::currentScreen() const
{
    return m_stack->currentWidget();
}

void OVSettingsViewController::presentValuesForKey(const QString &key)
{
    for (const QVariantMap &specifier : std::as_const(m_specifiers)) {
        // The type is checked too, so an entry of another kind with the same key is passed over.
        // The first match is shown; without one nothing happens.
        if (specifier.value(QStringLiteral("Key")).toString() != key
            || specifier.value(QStringLiteral("Type")).toString() != kOVSettingsMultiValue)
            continue;
        auto *values = new OVSpecifierValuesViewController(specifier, m_stack);
        m_stack->addWidget(values);
        m_stack->setCurrentWidget(values);
        connect(values, &OVSpecifierValuesViewController::valueChosen, this,
                [this, values](const QString &chosenKey, const QVariant &value) {
                    // Stored before reloadValues(), which reads the preference back to write the
                    // new title on the row's button.
                    OVPreferences::sharedInstance()->setObject(value, chosenKey);
                    m_stack->setCurrentWidget(m_formScroll);
                    // Deleted later and not at once, because the page is still emitting the signal
                    // that led here.
                    values->deleteLater();
                    reloadValues();
                });
        // Going back stores nothing, so the row's button needs no refresh.
        connect(values, &OVSpecifierValuesViewController::backRequested, this, [this, values] {
            m_stack->setCurrentWidget(m_formScroll);
            values->deleteLater();
        });
        return;
    }
}

// Brings every editor in line with the preferences, after a choice, an applied configuration or
// before the screen is shown again. An entry without an editor, such as a group, gives a null
// pointer that fails all three casts and is skipped.
void OVSettingsViewController::reloadValues()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    for (const QVariantMap &specifier : std::as_const(m_specifiers)) {
        const QString key = specifier.value(QStringLiteral("Key")).toString();
        QWidget *editor = m_editors.value(key);
        if (auto *button = qobject_cast<QPushButton *>(editor))
            button->setText(titleForValue(specifier, preferences->objectForKey(key)) + QStringLiteral("  ›"));
        else if (auto *toggle = qobject_cast<QCheckBox *>(editor)) {
            toggle->setChecked(preferences->boolForKey(key) && preferences->isSettingOffered(key));
            toggle->setEnabled(preferences->isSettingOffered(key));
        }
        else if (auto *field = qobject_cast<QLineEdit *>(editor); field && !field->hasFocus())
            field->setText(preferences->stringForKey(key));
    }
}

// Prefers the live camera and falls back to choosing a picture when the scanner module cannot be
// created or finds no camera. Both ways end in didScanString().
void OVSettingsViewController::scanQRCode()
{
    OVError error;
    m_scanner = OVOnDemandModule::create<OVQRCodeCameraScanner>(&error);
    if (m_scanner && m_scanner->hasCamera()) {
        QPointer<OVSettingsViewController> self(this);
        // Returns to the form and drops the scanner page. It is passed on its own and also used
        // before a found text is handled, so it must stand being called twice: with the form
        // already current, it deletes nothing.
        auto back = [self] {
            if (!self)
                return;
            QWidget *view = self->m_stack->currentWidget();
            self->m_stack->setCurrentWidget(self->m_formScroll);
            if (view && view != self->m_formScroll)
                view->deleteLater();
        };
        QWidget *view = m_scanner->createScannerView(
            m_stack,
            [self, back](const QString &text) {
                // The form comes back first, so an error or confirmation appears over it and not
                // over the scanner.
                back();
                if (self)
                    self->didScanString(text);
            },
            nullptr, back);
        m_stack->addWidget(view);
        m_stack->setCurrentWidget(view);
        return;
    }
    if (!m_scanner)
        OVLog::info(QStringLiteral("QR camera scanner unavailable: %1").arg(error.description()));
    // Without a camera the code is read from a picture: a photo or a screenshot of the code.
    auto *dialog = new QFileDialog(this, OVLocalizedString("Choose a picture of the QR code"),
                                   OVPhotoLibrary::pickerStartFolder(),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    dialog->setObjectName(QStringLiteral("qrCodePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, &OVSettingsViewController::readQRCodeFromFile);
    // open() returns at once. The choice arrives through fileSelected, and the dialog deletes
    // itself when closed, also when it is cancelled.
    dialog->open();
}

void OVSettingsViewController::readQRCodeFromFile(const QString &path)
{
    OVError error;
    const std::optional<QString> text = OVQRCodeDecoder::decodeFile(path, &error);
    // No text means the picture could not be read or decoded. The decoder's own message goes on a
    // second line, below the general one.
    if (!text) {
        showQRCodeError(OVLocalizedString("Configuration parameters cannot be read from QR Code.") + QStringLiteral("\n")
                        + error.text());
        return;
    }
    didScanString(*text);
}

// Checks the scanned text and hands it to the configuration handler. Surrounding white space is
// dropped first, so " orvanta:x " passes, while "Orvanta:x" and other schemes are refused. With no
// handler installed, the text is refused in the same way.
void OVSettingsViewController::didScanString(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const auto &open = OVDiagnosticsServices::shared().openConfigurationURL;
    // Only the app's own scheme, written exactly so (a URL would lower its case).
    if (!trimmed.startsWith(QLatin1String("orvanta:")) || !url.isValid() || !open) {
        showQRCodeError(OVLocalizedString("Configuration parameters cannot be read from QR Code."));
        return;
    }
    QPointer<OVSettingsViewController> self(this);
    // The answer may come after the user has closed this screen, hence the guarded pointer. A
    // declined configuration leaves the form as it is; an applied one may have changed any
    // preference, so all editors are read again.
    const bool taken = open(url, [self](bool applied) {
        if (!self || !applied)
            return;
        OVUIUtilities::showSnackbarOnViewController(self, OVLocalizedString("Configuration was successfully applied"),
                                                    OVUIUtilities::iconImageWithName(QStringLiteral("checkmark.circle")));
        self->reloadValues();
        Q_EMIT self->configurationApplied();
    });
    // False means the handler did not take the link and showed nothing, so the error is shown
    // here. When it has explained a refusal itself it returns true, which avoids a second alert.
    if (!taken)
        showQRCodeError(OVLocalizedString("Configuration parameters cannot be read from QR Code."));
}

// The signal follows the alert and carries the same message, so listeners learn of the refusal
// too.
void OVSettingsViewController::showQRCodeError(const QString &message)
{
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), message);
    Q_EMIT configurationRefused(message);
}

void OVSettingsViewController::applyTheme()
{
    OVDiagnosticsSheet::applyTheme();
    OVUITheme *theme = currentTheme();
    if (!theme)
        return;
    // The base class has already tinted the icon if the app has one of this name. Only when it has
    // none is the icon taken from OVKitIcons and tinted here.
    if (m_qrCodeButton && OVUIUtilities::iconImageWithName(QStringLiteral("qrCodeIcon")).isNull())
        m_qrCodeButton->setIcon(OVTemplateImage::tinted(OVKitIcons::iconImageWithName(QStringLiteral("qrCodeIcon")),
                                                         theme->colorForName(QStringLiteral("navigationBarTextColor"))));
    const QColor background = theme->colorForName(QStringLiteral("backgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    // The cell colour also gives the border of the text fields: darker(130) divides its brightness
    // by 1.3, so a cell of 0.9 gets a border of about 0.69.
    const QColor cell = ovSettingsCellColor(background);
    // One style sheet over the form for its headers and groups: a sheet on each of them would be
    // one more pass over its rows at every open. It goes first: a new sheet over the form puts
    // back the palette the form had under the old one, the last theme's background.
    m_form->setStyleSheet(QStringLiteral("QLabel#groupHeader { color: %2; font-size: 11px; font-weight: 600; }"
                                         " QWidget#settingsGroup { background: %1; border-radius: 8px; }"
                                         " QWidget#settingsGroup QLabel { color: %2; }"
                                         " QWidget#settingsGroup QLineEdit { color: %2; background: %3; border: 1px solid %4; border-radius: 4px; padding: 4px; }"
                                         " QWidget#settingsGroup QPushButton { color: %2; background: transparent; border: 0px; text-align: right; }"
                                         " QWidget#settingsGroup QCheckBox { color: %2; }")
                              .arg(cell.name(), text.name(), background.name(), cell.darker(130).name()));
    QPalette palette = m_form->palette();
    palette.setColor(QPalette::Window, background);
    m_form->setPalette(palette);
    m_form->setAutoFillBackground(true);
    // Starts after the form at index 0. An open value list has its own style sheet and must be
    // told of the new theme; a scanner page fails the cast and is skipped.
    for (int i = 1; i < m_stack->count(); ++i) {
        if (auto *values = qobject_cast<OVSpecifierValuesViewController *>(m_stack->widget(i)))
            values->applyTheme();
    }
}
