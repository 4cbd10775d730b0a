// The in-page navigation of the briefing page (its anchors, a jump to a document) and its
// actions: the page as a PDF into the transfer area or by e-mail, and printing.

#include "briefings/screens/OVBriefingPageTransferMenu.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"

#include "briefings/model/BriefingDetail.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVUIUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace {

// Page scripts read at most this many anchors.
constexpr int kBriefingPageMaximumAnchors = 5000;

// The mapping section's name as one file name component: separators and control characters
// become "_"; a name that stays empty or a dot name gives the default.
QString briefingPagePdfBaseName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) ? QLatin1Char('_') : c;
    safe = safe.trimmed();
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("briefingPrint");
    return safe;
}

QByteArray briefingPageReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// ---- Anchors

void OVBriefingWebFormViewController::collectAnchors()
{
    m_anchors.clear();
    const int generation = ++m_anchorGeneration;
    if (!webView())
        return;
    QPointer<OVBriefingWebFormViewController> self(this);
    const auto current = [self, generation] { return self && self->webView() && self->m_anchorGeneration == generation; };
    webView()->evaluateJavaScript(QStringLiteral("document.getElementsByClassName('strheadline').length;"), [self, current](const QVariant &count) {
        bool ok = false;
        const int headlines = count.isValid() ? count.toInt(&ok) : 0;
        if (!current() || !ok || headlines < 1)
            return;
        const int last = std::min(headlines, kBriefingPageMaximumAnchors) - 1;
        for (int i = 0; i <= last; ++i) {
            const QString nameScript = QStringLiteral("(document.anchors && document.anchors.length > %1) ? document.anchors[%1].name : null;").arg(i);
            self->webView()->evaluateJavaScript(nameScript, [self, current, i, last](const QVariant &name) {
                if (!current() || name.typeId() != QMetaType::QString || name.toString().isEmpty())
                    return;
                const QString anchorName = name.toString();
                self->webView()->evaluateJavaScript(QStringLiteral("document.anchors[%1].text;").arg(i), [self, current, i, last, anchorName](const QVariant &text) {
                    if (!current() || text.typeId() != QMetaType::QString)
                        return;
                    self->m_anchors.append(BriefingAnchor::anchorWithName(anchorName, text.toString()));
                    if (i != last)
                        return;
                    QTimer::singleShot(0, self, [self] {
                        if (!self)
                            return;
                        self->configureLeftBarButtonItems();
                        self->configureRightBarButtonItems();
                        self->updateTitle();
                        if (!self->m_anchorToJumpImmediately.isEmpty()) {
                            const QString pending = self->m_anchorToJumpImmediately;
                            self->jumpToAnchorWithName(pending);
                            self->m_anchorToJumpImmediately.clear();
                        }
                        Q_EMIT self->anchorsCollected();
                    });
                });
            });
        }
    });
}

void OVBriefingWebFormViewController::jumpToAnchorWithName(const QString &name)
{
    if (!webView() || !isVisible() || !window()) {
        m_anchorToJumpImmediately = name;
        return;
    }
    // The name comes from the page or the store: it enters the script as a string's text only.
    webView()->evaluateJavaScript(QStringLiteral("window.location.hash='%1';").arg(OVOrvantaHandlerJS::escapeForScriptString(name)));
}

void OVBriefingWebFormViewController::openBriefingDocument(BriefingDocument *document)
{
    ArincDocument *arinc = document ? document->arincDocument() : nullptr;
    if (!arinc) {
        OVLog::warning(QStringLiteral("Briefing page: a document without its flight-folder entry cannot be opened."));
        return;
    }
    m_anchorToJumpImmediately = arinc->id();
}

void OVBriefingWebFormViewController::anchorsButtonAction()
{
    auto *menu = new OVPopoverMenuViewController(this);
    menu->setObjectName(QStringLiteral("PopoverMenuViewController"));
    menu->setTitleText(OVLocalizedString("Anchors"));
    menu->setDelegate(this);
    OVMenuItemList items;
    for (const BriefingAnchor &anchor : std::as_const(m_anchors))
        items.append(OVMenuItem::menuItemWithItemId(anchor.name(), anchor.text()));
    menu->setMenuItems(items);
    menu->setMenuItemIndex(-1);
    menu->setPreferredContentSize(menu->contentSizeForPopover());
    m_anchorsMenuViewController = menu;
    presentPopover(menu, m_anchorsButton);
}

// ---- The actions menu

bool OVBriefingWebFormViewController::canSendMail()
{
    const QString folder = OVMailComposer::mailFolderPath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

OVMenuItemList OVBriefingWebFormViewController::actionMenuItems() const
{
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    OVMenuItemList items;
    if (preferences->eFormActionExportPdfEnabled())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("0"), OVLocalizedString("Export as PDF to Transfer")));
    if (canSendMail())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("1"), OVLocalizedString("Send as PDF per Email")));
    if (preferences->eFormActionPrintEnabled())
        items.append(OVMenuItem::menuItemWithItemId(QStringLiteral("printAction"), OVLocalizedString("Print")));
    // Handing the briefing to another device, as the transfer mode that runs offers it.
    items.append(OVBriefingPageTransferMenu::items());
    return items;
}

void OVBriefingWebFormViewController::menuViewController(OVPopoverMenuViewController *menuViewController,
                                                         const std::shared_ptr<OVMenuItem> &menuItem)
{
    if (!menuItem)
        return;
    const auto dismiss = [menuViewController] {
        if (!menuViewController)
            return;
        menuViewController->dismissPopover();
        menuViewController->deleteLater();
    };
    if (menuViewController && menuViewController == m_anchorsMenuViewController.data()) {
        jumpToAnchorWithName(menuItem->itemId());
        if (OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate())
            split->dismissPopover();
        dismiss();
        return;
    }
    const QString id = menuItem->itemId();
    if (!isPDFMenuItem(id)) {
        if (OVBriefingPageTransferMenu::perform(id, this))
            dismiss();
        return;
    }
    dismiss();
    runPDFMenuItemLater(id, [this] { exportPDFToTransfer(); }, [this] { sendPDFPerEmail(); }, [this] { printBriefing(); });
}

void OVBriefingWebFormViewController::showSearchToolbar(bool show)
{
    OVWebFormViewController::showSearchToolbar(show);
    configureRightBarButtonItems();
}

// ---- PDF, e-mail and print

QString OVBriefingWebFormViewController::pdfSubject() const
{
    BriefingSection *shown = m_bridge ? m_bridge->briefingSection() : nullptr;
    ArincMappingSection *mapping = shown ? shown->mappingSection() : nullptr;
    const QString name = mapping ? mapping->name() : QString();
    return name.isEmpty() ? QStringLiteral("briefingPrint") : name;
}

QString OVBriefingWebFormViewController::pdfFilePath() const
{
    OVError error;
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    const QString path = OVSafePath::childPath(documents, briefingPagePdfBaseName(pdfSubject()) + QStringLiteral(".pdf"), &error);
    if (path.isEmpty())
        OVLog::warning(QStringLiteral("Briefing page: the PDF name \"%1\" was refused: %2").arg(pdfSubject().left(200), error.text()));
    return path;
}

void OVBriefingWebFormViewController::showSnackbar(const QString &text, bool success)
{
    m_lastSnackbarText = text;
    m_lastSnackbarImageName = success ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle");
    const QIcon image = OVUIUtilities::iconImageWithName(m_lastSnackbarImageName);
    if (!OVUIUtilities::showSnackbarOnViewController(nullptr, text, image))
        OVUIUtilities::showSnackbarOnViewController(this, text, image);
}

void OVBriefingWebFormViewController::runOnSectionContext(std::function<void()> work)
{
    BriefingSection *shown = m_bridge ? m_bridge->briefingSection() : nullptr;
    OVManagedObjectContext *context = shown ? shown->managedObjectContext() : nullptr;
    if (!context) {
        Q_EMIT actionFinished();
        return;
    }
    context->performBlock(std::move(work));
}

void OVBriefingWebFormViewController::writeSectionPDF(std::function<void(const QString &path)> then)
{
    const QString path = pdfFilePath();
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        then(QString());
        return;
    }
    writePDF(path, false, QMarginsF(), [path, then](bool ok) { then(ok && QFileInfo(path).isFile() ? path : QString()); });
}

void OVBriefingWebFormViewController::exportPDFToTransfer()
{
    QPointer<OVBriefingWebFormViewController> self(this);
    runOnSectionContext([self] {
        if (!self || !self->m_bridge || !self->m_bridge->briefingSection())
            return;
        self->writeSectionPDF([self](const QString &path) {
            if (!self)
                return;
            if (path.isEmpty())
                self->showSnackbar(OVLocalizedString("Could not export PDF to Transfer"), false);
            else
                self->showSnackbar(OVLocalizedString("Exported PDF to Transfer"), true);
            Q_EMIT self->actionFinished();
        });
    });
}

void OVBriefingWebFormViewController::sendPDFPerEmail()
{
    if (!m_bridge || !m_bridge->briefingSection()) {
        Q_EMIT actionFinished();
        return;
    }
    QPointer<OVBriefingWebFormViewController> self(this);
    writeSectionPDF([self](const QString &path) {
        if (!self)
            return;
        const QByteArray data = path.isEmpty() ? QByteArray() : briefingPageReadAll(path);
        if (data.isEmpty()) {
            // No composer without the file.
            self->showSnackbar(OVLocalizedString("Could not export PDF"), false);
            Q_EMIT self->actionFinished();
            return;
        }
        if (!canSendMail()) {
            Q_EMIT self->actionFinished();
            return;
        }
        OVMailComposer composer;
        composer.setSubject(self->pdfSubject());
        composer.addAttachmentData(data, QStringLiteral("application/pdf"), QFileInfo(path).fileName());
        composer.setMessageBody(QStringLiteral("Sent from OrvantaApp"));
        OVError error;
        const OVMailComposer::Outcome outcome = composer.send(&self->m_lastMailMessagePath, &error);
        if (outcome == OVMailComposer::Outcome::Failed)
            self->showSnackbar(OVLocalizedString("Your Mail app is not installed or is not configured to send emails."), false);
        else if (outcome == OVMailComposer::Outcome::Saved)
            // No mail program took the message; the user finds it where it was saved.
            self->showSnackbar(OVLocalizedString("The message was saved as %1").arg(self->m_lastMailMessagePath), true);
        Q_EMIT self->actionFinished();
    });
}

void OVBriefingWebFormViewController::printBriefing()
{
    QPointer<OVBriefingWebFormViewController> self(this);
    runOnSectionContext([self] {
        BriefingSection *shown = self && self->m_bridge ? self->m_bridge->briefingSection() : nullptr;
        if (!shown)
            return;
        const QString title = BriefingSectionOperations::briefingDetail(shown).documentTitle;
        self->printDocumentWithCompletion(title, [self](bool) {
            if (self)
                Q_EMIT self->actionFinished();
        });
    });
}
