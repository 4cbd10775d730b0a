#include "epub/screens/BookReaderWebView.h"

#include "epub/screens/BookReaderContainer.h"
#include "platform/foundation/OVOnDemandModule.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>
#include <QResizeEvent>

namespace {

QString bookReaderAnswerText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    if (type == QMetaType::Double) {
        // 3.0 reads "3", as the page's own String(3) would.
        return QString::number(value.toDouble(), 'g', 17);
    }
    return value.toString();
}

}

BookReaderWebView::BookReaderWebView(BookReaderContainer *container, const QString &bookFolder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_bookFolder(bookFolder)
{
    OVError error;
    m_view = OVOnDemandModule::create<OVWebView>(&error);
    if (!m_view) {
        qWarning("The chapter's web view could not be made: %s", qPrintable(error.text()));
        return;
    }
    QWidget *shown = m_view->widget();
    shown->setParent(this);
    shown->setGeometry(rect());
    m_view->setBookFolder(m_bookFolder);
    m_view->addScriptMessageHandler(this, navigationHandlerName());
    install(BookReaderScript::styleScript());
    install(BookReaderScript::bridgeScript());
    // No scroll indicators over the chapter: its overflow rule would otherwise show both bars.
    install(BookReaderScript{BookReaderScript::styleInjectionSource(QStringLiteral("::-webkit-scrollbar{display:none}")),
                             BookReaderScript::InjectionTime::atDocumentEnd, true});
    m_view->setLoadFinishedHandler([this](bool ok) {
        if (loadFinishedHandler)
            loadFinishedHandler(ok);
    });
    m_view->setScrollPositionChangedHandler([this](const QPointF &position) { Q_EMIT contentOffsetChanged(position); });
    m_view->setContentsSizeChangedHandler([this](const QSizeF &size) { Q_EMIT contentSizeChanged(size); });
}

BookReaderWebView::~BookReaderWebView()
{
    if (m_view) {
        m_view->removeScriptMessageHandler(navigationHandlerName());
        m_view->setLoadFinishedHandler(nullptr);
        m_view->setScrollPositionChangedHandler(nullptr);
        m_view->setContentsSizeChangedHandler(nullptr);
    }
}

void BookReaderWebView::runScript(const QString &script, std::function<void(const QString &answer)> completion)
{
    if (!m_view)
        return;
    // The web view calls nothing after it is gone, and it goes with this view.
    m_view->evaluateJavaScript(script, [completion = std::move(completion)](const QVariant &value) {
        if (!completion)
            return;
        const QString text = bookReaderAnswerText(value);
        completion(text.isEmpty() ? QString() : text);
    });
}

QPointF BookReaderWebView::contentOffset() const
{
    return m_view ? m_view->scrollPosition() : QPointF();
}

QSizeF BookReaderWebView::contentSize() const
{
    return m_view ? m_view->contentsSize() : QSizeF();
}

void BookReaderWebView::setContentOffset(const QPointF &offset)
{
    runScript(QStringLiteral("window.scrollTo(%1, %2)").arg(offset.x()).arg(offset.y()));
}

BookReaderScrollDirection BookReaderWebView::scrollDirection() const
{
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    return config ? config->scrollDirection : BookReaderScrollDirection::defaultVertical;
}

void BookReaderWebView::applyScrollDirection()
{
    const BookReaderScrollDirection direction = scrollDirection();
    m_pagingEnabled = BookReaderScrollDirections::pagingEnabled(direction);
    m_cssOverflowProperty = BookReaderScrollDirections::pageOverflow(direction);
    install(BookReaderScript::overflowScript(m_cssOverflowProperty));
}

void BookReaderWebView::install(const BookReaderScript &script)
{
    if (script.install(m_scripts) && m_view)
        m_view->addUserScript(script.source);
}

bool BookReaderWebView::loadChapterMarkup(const QString &chapterFilePath, const QString &html, int pageNumber)
{
    return m_view && m_view->loadBookPage(chapterFilePath, html, pageNumber);
}

void BookReaderWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->widget()->setGeometry(rect());
}

void BookReaderWebView::didReceiveScriptMessage(const OVScriptMessage &message)
{
    if (message.name != navigationHandlerName() || !navigationHandler)
        return;
    const QString url = message.body.toString();
    if (!url.isEmpty())
        navigationHandler(url);
}
