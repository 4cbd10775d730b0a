/*
 * Shows the stored environment variables as text in a themed sheet with a title bar and a close
 * button. Showing the widget starts a load: a background task picks the JSON or the property-list
 * file by the server generation in the preferences and turns it into indented text, then a second
 * task puts that text into the editor. Load errors travel the same route, as text in place of the
 * content, so the screen has a single update path. Widgets are built, filled and coloured outside
 * the background task, which works on files and strings alone.
 */
#include "sync/screens/OVEnvironmentVarsInformationView.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "preferences/OVPreferences.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// The stored files are small; anything far larger is not an environment file and would only
// stall the screen.
constexpr qint64 kEnvironmentViewMaximumFileSize = 16 * 1024 * 1024;

// Result of one load step. When failure is set, data is empty and must not be shown; an empty data
// without failure means the file really had no bytes.
struct EnvironmentViewLoad
{
    QByteArray data;
    std::optional<QString> failure; // the description of the error, when loading failed
};

EnvironmentViewLoad environmentViewReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, OVError(QStringLiteral("NSCocoaErrorDomain"), 260, OVLocalizedString("Error"),
                            QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened.").arg(QFileInfo(path).fileName()))
                        .description()};
    // The size is tested before readAll, so an oversized file never reaches memory. The limit
    // itself still passes: 16777216 bytes are read, 16777217 are refused.
    if (file.size() > kEnvironmentViewMaximumFileSize)
        return {{}, QStringLiteral("The file \u201c%1\u201d is too large.").arg(QFileInfo(path).fileName())};
    return {file.readAll(), std::nullopt};
}

// Reparses and reprints the file instead of showing its bytes, so {"b":1,"a":2} appears over four
// lines with "a" first, because nlohmann::json sorts object keys. An empty file is no valid JSON
// and ends in the catch block.
EnvironmentViewLoad environmentViewLoadJSON()
{
    EnvironmentViewLoad read = environmentViewReadFile(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath());
    if (read.failure)
        return read;
    try {
        const nlohmann::json json = nlohmann::json::parse(read.data.constBegin(), read.data.constEnd());
        // Indent of two spaces, with non-ASCII characters kept readable instead of escaped. The
        // strict handler throws on invalid UTF-8, which the handler below catches along with parse
        // errors.
        const std::string pretty = json.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
        return {QByteArray::fromStdString(pretty), std::nullopt};
    } catch (const nlohmann::json::exception &error) {
        return {{}, QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format. (%1)")
                        .arg(QString::fromUtf8(error.what()))};
    }
}

EnvironmentViewLoad environmentViewLoadPlist()
{
    const QString path = OVPathUtilities::orvantaEnvironmentVarsPlistFilePath();
    // Tested apart from opening, so a missing property list gets its own message; a missing JSON
    // file is reported as one that couldn't be opened.
    if (!QFileInfo::exists(path))
        return {{}, OVError(QStringLiteral("FileNotFound"), 404, OVLocalizedString("Error"),
                            QStringLiteral("The file \u201c%1\u201d does not exist.").arg(QFileInfo(path).fileName()))
                        .description()};
    EnvironmentViewLoad read = environmentViewReadFile(path);
    if (read.failure)
        return read;
    const std::optional<QVariant> plist = OVPropertyList::read(read.data);
    if (plist && plist->typeId() == QMetaType::QVariantMap) {
        const QJsonDocument document = QJsonDocument::fromVariant(*plist);
        if (!document.isNull())
            return {document.toJson(QJsonDocument::Indented), std::nullopt};
    }
    // Not a dictionary, or not one JSON can hold: the file's own text is the best we can show.
    return read;
}

}

// Members are initialised in declaration order, so m_navigationBar must be declared before the
// label and the button that take it as parent.
OVEnvironmentVarsInformationView::OVEnvironmentVarsInformationView(QWidget *parent)
    : QWidget(parent), m_navigationBar(new QWidget(this)), m_titleLabel(new QLabel(m_navigationBar)),
      m_closeButton(new QToolButton(m_navigationBar)), m_textEditor(new QPlainTextEdit(this))
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVEnvironmentVarsInformationView"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    m_navigationBar->setMinimumHeight(44);
    auto *bar = new QHBoxLayout(m_navigationBar);
    bar->setContentsMargins(16, 4, 8, 4);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setText(OVLocalizedString("Environment Variables"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    bar->addStretch(1);
    bar->addWidget(m_titleLabel);
    bar->addStretch(1);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(OVLocalizedString("Close"));
    const QIcon closeIcon = OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon"));
    if (closeIcon.isNull())
        m_closeButton->setText(QStringLiteral("\u2715"));
    else
        m_closeButton->setIcon(closeIcon);
    bar->addWidget(m_closeButton);
    layout->addWidget(m_navigationBar);
    m_textEditor->setObjectName(QStringLiteral("environmentTextEditor"));
    m_textEditor->setFrameShape(QFrame::NoFrame);
    m_textEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(12, 8, 12, 0);
    content->addWidget(m_textEditor);
    layout->addLayout(content, 1);
    // Puts the read-only placeholder in place until the first load delivers its text.
    setEnvironment(QString());
    resize(560, 640);

    connect(m_closeButton, &QToolButton::clicked, this, &OVEnvironmentVarsInformationView::close);
    QPointer<OVEnvironmentVarsInformationView> self(this);
    m_colorObserverToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self)
                self->updateColors();
        });
    // The observer reports later changes only, so the current theme is applied once here.
    updateColors();
}

OVEnvironmentVarsInformationView::~OVEnvironmentVarsInformationView()
{
    if (m_colorObserverToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_colorObserverToken);
}

// Without a parent the sheet goes over the root view. The returned view may still show the
// placeholder, since its text arrives asynchronously.
OVEnvironmentVarsInformationView *OVEnvironmentVarsInformationView::present(QWidget *parent)
{
    OV_ASSERT_MAIN_THREAD();
    auto *view = new OVEnvironmentVarsInformationView;
    OVUIUtilities::showControllerAsFormSheet(view, parent ? parent : OVUIUtilities::rootViewController());
    return view;
}

// Runs on a background thread when called from load(), so it must not touch widgets. It always
// returns displayable text, whether content or an error message.
QString OVEnvironmentVarsInformationView::loadEnvironmentText()
{
    const EnvironmentViewLoad load =
        OVPreferences::sharedInstance()->isOrvanta20() ? environmentViewLoadJSON() : environmentViewLoadPlist();
    if (load.failure)
        return QStringLiteral("Failed loading environment data: ") + *load.failure;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The result must be a QString: decode() returns a lazy object, and hasError() below is
    // meaningful only after the conversion has run. Property-list bytes passed through raw that
    // aren't UTF-8 are caught this way.
    const QString text = decoder.decode(load.data);
    if (decoder.hasError())
        return QStringLiteral("Failed to load environment data");
    return text;
}

void OVEnvironmentVarsInformationView::showEvent(QShowEvent *event)
{
    // Every show reads the file again, and the result replaces whatever the editor held.
    QWidget::showEvent(event);
    load();
}

void OVEnvironmentVarsInformationView::load()
{
    // The screen can be destroyed while the file is being read. The outer task merely passes the
    // guarded pointer on; it is tested in the inner one, right before use.
    QPointer<OVEnvironmentVarsInformationView> self(this);
    OVDispatch::asyncGlobal([self] {
        const QString text = loadEnvironmentText();
        OVDispatch::async([self, text] {
            if (!self)
                return;
            self->setEnvironment(text);
            Q_EMIT self->environmentLoaded();
        });
    });
}

// m_environment keeps the given text and so stays empty while the placeholder is displayed.
void OVEnvironmentVarsInformationView::setEnvironment(const QString &environment)
{
    m_environment = environment;
    if (environment.isEmpty()) {
        // A placeholder, not a value: nothing typed over it is kept.
        m_textEditor->setPlainText(OVLocalizedString("No environment variables found."));
        m_textEditor->setReadOnly(true);
    } else {
        m_textEditor->setPlainText(environment);
        m_textEditor->setReadOnly(false);
    }
}

// Hides QWidget::close(), which isn't virtual, so a call through a QWidget pointer bypasses this
// method. The qualified call below avoids endless recursion.
void OVEnvironmentVarsInformationView::close()
{
    // Presented in a sheet: the sheet goes, and the screen with it.
    if (auto *sheet = qobject_cast<QDialog *>(window()); sheet && static_cast<QWidget *>(sheet) != this)
        sheet->close();
    else
        QWidget::close();
}

void OVEnvironmentVarsInformationView::updateColors()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor background = theme->colorForName(QStringLiteral("tableDocumentBackgroundColor"));
    const QColor barColor = theme->colorForName(QStringLiteral("navigationbarColor"));
    const QColor barText = theme->colorForName(QStringLiteral("navigationBarTextColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    // A colour the theme doesn't define is invalid and leaves its palette roles as they were. Both
    // Window and Base are set because plain widgets paint with the first and text editors with the
    // second.
    auto fill = [](QWidget *widget, const QColor &color, const QColor &foreground) {
        QPalette palette = widget->palette();
        if (color.isValid()) {
            palette.setColor(QPalette::Window, color);
            palette.setColor(QPalette::Base, color);
        }
        if (foreground.isValid()) {
            palette.setColor(QPalette::WindowText, foreground);
            palette.setColor(QPalette::Text, foreground);
            palette.setColor(QPalette::ButtonText, foreground);
        }
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    };
    fill(this, background, text);
    fill(m_navigationBar, barColor, barText);
    fill(m_titleLabel, barColor, barText);
    fill(m_closeButton, barColor, barText);
    fill(m_textEditor, background, text);
    // The text area is painted by the viewport, a widget of its own, so it gets the same colours
    // as the editor.
    fill(m_textEditor->viewport(), background, text);
}
