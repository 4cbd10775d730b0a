#pragma once

#include "diagnostics/screens/OVDiagnosticsSheet.h"

#include <QVariantMap>
#include <memory>

class QFileDialog;
class QAbstractButton;
class QListWidget;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class OVQRCodeCameraScanner;

// The list of a multi-value setting: one row per title, the stored value's row checked; choosing
// a row stores its value and goes back.
class OVSpecifierValuesViewController : public QWidget
{
    Q_OBJECT
public:
    OVSpecifierValuesViewController(const QVariantMap &specifier, QWidget *parent = nullptr);
    QListWidget *tableView() const { return m_tableView; }
    // Back to the settings without choosing.
    QAbstractButton *backButton() const { return m_backButton; }
    QVariantMap specifier() const { return m_specifier; }
    void applyTheme();

Q_SIGNALS:
    void valueChosen(const QString &key, const QVariant &value);
    void backRequested();

private:
    QVariantMap m_specifier;
    QListWidget *m_tableView;
    QAbstractButton *m_backButton = nullptr;
};

// The app's settings screen, drawn from the settings bundle's "PreferenceSpecifiers" (groups,
// text fields, switches and multi-value lists); every change goes straight into the preferences.
// When the preference displaySettingsQRCodeButton is on, a QR-code button reads a configuration
// link from a QR code (a camera where one exists, otherwise a picture the user picks) and hands
// it to the app's URL handler, which asks the user before anything changes; the screen confirms
// an applied configuration with a snackbar and refuses anything else with an alert. Main thread.
class OVSettingsViewController : public OVDiagnosticsSheet
{
    Q_OBJECT
public:
    explicit OVSettingsViewController(QWidget *parent = nullptr);
    ~OVSettingsViewController() override;

    // The QR-code button, or null when the preference hides it.
    QToolButton *qrCodeButton() const { return m_qrCodeButton; }
    // The editor of a setting by its key (a line edit, a check box or the multi-value button).
    QWidget *editorForKey(const QString &key) const;
    // The specifiers the screen shows, in order.
    QList<QVariantMap> specifiers() const { return m_specifiers; }

    void cancelAction() { dismiss(); }
    // The QR-code button: a camera scan where a camera exists, otherwise the picture picker.
    void scanQRCode();
    // Reads the QR code of a picture file and goes on as a scan of its text would.
    void readQRCodeFromFile(const QString &path);
    // What a scan found: a link of the app's scheme goes to the URL handler; anything else, or a
    // link the handler refuses, ends in the alert.
    void didScanString(const QString &text);
    // Opens the values list of a multi-value setting.
    void presentValuesForKey(const QString &key);
    QWidget *currentScreen() const;

    void applyTheme() override;

    // Whether the screen, once closed, can be shown again as it is: the settings bundle and the
    // QR-code button's preference are still those it was made from.
    bool canBeShownAgain() const;
    // Before it is shown again: the form at its top, every value read again from the preferences,
    // as a new screen reads them.
    void prepareToShowAgain();

Q_SIGNALS:
    // The scan's outcome after the user answered (tests).
    void configurationApplied();
    void configurationRefused(const QString &message);

private:
    static QList<QVariantMap> shippedSpecifiers();
    void loadSpecifiers();
    void buildForm();
    void reloadValues();
    void showQRCodeError(const QString &message);
    QString titleForValue(const QVariantMap &specifier, const QVariant &value) const;

    QList<QVariantMap> m_specifiers;
    QStackedWidget *m_stack;
    QScrollArea *m_formScroll;
    QWidget *m_form;
    QVBoxLayout *m_formLayout;
    QToolButton *m_qrCodeButton = nullptr;
    QHash<QString, QWidget *> m_editors;
    QList<QWidget *> m_groupHeaders;
    std::unique_ptr<OVQRCodeCameraScanner> m_scanner;
};
