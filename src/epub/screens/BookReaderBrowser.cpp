/*
 * Shows one web address in a modal sheet, with the address and a Done button above the page. The
 * web view comes from an on-demand module, so its creation can fail; the error text then takes its
 * place and the sheet can still be closed.
 */
#include "epub/screens/BookReaderBrowser.h"

#include "core/OVLocalized.h"
#include "epub/reader/BookReaderConfig.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BookReaderBrowser::BookReaderBrowser(const QUrl &url, const BookReaderConfig *config, QWidget *parent)
    : QDialog(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("bookReaderBrowser"));
    setModal(true);
    // Closing deletes the sheet, so it must be created with new, and a pointer to it is invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QDialogButtonBox(this);
    QPushButton *done = bar->addButton(OVLocalizedString("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("bookReaderBrowserDone"));
    if (config && config->tintColor().isValid())
        done->setStyleSheet(QStringLiteral("color: %1;").arg(config->tintColor().name()));
    connect(bar, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *address = new QLabel(url.toDisplayString(), this);
    address->setObjectName(QStringLiteral("bookReaderBrowserAddress"));
    // The address comes from the link, so it is shown literally and never read as rich text.
    address->setTextFormat(Qt::PlainText);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 6, 12, 6);
    top->addWidget(address, 1);
    top->addWidget(bar);
    layout->addLayout(top);
    OVError error;
    m_view = OVOnDemandModule::create<OVWebView>(&error);
    if (m_view) {
        layout->addWidget(m_view->widget(), 1);
        m_view->loadURL(url);
    } else {
        auto *failed = new QLabel(error.text(), this);
        failed->setTextFormat(Qt::PlainText);
        layout->addWidget(failed, 1);
    }
    // Nine tenths of the parent's window: 1000 by 800 gives 900 by 720.
    if (parent && parent->window())
        resize(parent->window()->size() * 0.9);
}

// Defined here because the unique_ptr needs the complete OVWebView type, which the header only
// declares.
BookReaderBrowser::~BookReaderBrowser() = default;

BookReaderBrowser *BookReaderBrowser::present(const QUrl &url, const BookReaderConfig *config, QWidget *parent)
{
    auto *browser = new BookReaderBrowser(url, config, parent ? parent->window() : nullptr);
    // open() returns at once, so the caller gets the sheet while it is still showing.
    browser->open();
    return browser;
}
