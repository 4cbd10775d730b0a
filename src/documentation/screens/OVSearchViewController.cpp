/*
 * Keeps the leading slot of a search field in step with its text: non-empty text puts an activity
 * indicator where the magnifier was, and emptied text brings the magnifier back. searchBar() has
 * to be called first, since it makes the bar, the icon action and the indicator and connects the
 * bar's signals; until then starting and stopping do nothing. Both swaps finish in calls queued on
 * this object, which run in the order they were posted.
 */
#include "documentation/screens/OVSearchViewController.h"

#include "platform/foundation/OVMainThread.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVSearchBar.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QAction>
#include <QPainter>
#include <QStyle>

namespace {
// The magnifier of the search field, in the field's text colour.
QIcon ovSearchViewMagnifierIcon(const QColor &color)
{
    // The lens is a circle of radius 8 around (13, 13), so its edge on the diagonal lies near
    // 18.7; the handle starts at (19, 19) to touch it.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3));
    painter.drawEllipse(QRectF(5, 5, 16, 16));
    painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    return QIcon(pixmap);
}
} // namespace

OVSearchViewController::OVSearchViewController(QWidget *searchResultsController, QObject *parent)
    : QObject(parent), m_searchResultsController(searchResultsController)
{
    OV_ASSERT_MAIN_THREAD();
}

OVSearchViewController::~OVSearchViewController() = default;

OVSearchBar *OVSearchViewController::searchBar()
{
    if (m_searchBar)
        return m_searchBar;
    // The bar is made without a parent, so whoever places it in a layout takes it over. Once it is
    // deleted, the guarded pointer is null and the next call makes a new one.
    m_searchBar = new OVSearchBar;
    m_searchBar->setObjectName(QStringLiteral("ovSearchBar"));
    m_searchBar->setGeometry(0, 0, 400, 44);
    m_searchBar->setMinimumHeight(44);
    m_searchBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor text = theme ? theme->colorForName(QStringLiteral("textColor")) : m_searchBar->palette().color(QPalette::Text);
    m_searchBarDefaultLeftView = m_searchBar->addAction(ovSearchViewMagnifierIcon(text), QLineEdit::LeadingPosition);
    m_searchBarDefaultLeftView->setObjectName(QStringLiteral("magnifier"));
    m_searchActivityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, m_searchBar);
    m_searchActivityIndicator->setObjectName(QStringLiteral("searchActivityIndicator"));
    m_searchActivityIndicator->setHidesWhenStopped(true);
    m_searchActivityIndicator->hide();
    if (theme) {
        theme->customizeSearchBar(m_searchBar);
        theme->customizeActivityIndicator(m_searchActivityIndicator);
    }
    connect(m_searchBar, &QLineEdit::textChanged, this, &OVSearchViewController::searchBarTextDidChange);
    connect(m_searchBar, &QLineEdit::editingFinished, this, &OVSearchViewController::searchBarTextDidEndEditing);
    return m_searchBar;
}

bool OVSearchViewController::showsMagnifier() const
{
    return m_searchBarDefaultLeftView && m_searchBarDefaultLeftView->isVisible();
}

QLineEdit *OVSearchViewController::textFieldForSearchBar(QWidget *searchBar) const
{
    // The bar made here is itself a line edit and is returned as it is; another widget is searched
    // for one inside it. Null gives null.
    if (auto *field = qobject_cast<QLineEdit *>(searchBar))
        return field;
    return searchBar ? searchBar->findChild<QLineEdit *>() : nullptr;
}

void OVSearchViewController::placeIndicator()
{
    if (!m_searchBar || !m_searchActivityIndicator)
        return;
    const QSize size = m_searchActivityIndicator->sizeHint();
    // Centred by height: an indicator 20 high in a bar 44 high sits at y = 12.
    m_searchActivityIndicator->setGeometry(6, (m_searchBar->height() - size.height()) / 2, size.width(), size.height());
}

void OVSearchViewController::startSearchActivityIndicator()
{
    // Each further keystroke ends here once the indicator spins. Before the queued start has run,
    // a repeated call just places and shows it again.
    if (!m_searchActivityIndicator || m_searchActivityIndicator->isAnimating())
        return;
    if (!textFieldForSearchBar(m_searchBar))
        return;
    // The indicator takes the magnifier's place at once; the spinning starts with the next turn
    // of the event loop.
    m_searchBarDefaultLeftView->setVisible(false);
    placeIndicator();
    m_searchActivityIndicator->show();
    m_searchActivityIndicator->raise();
    QPointer<OVActivityIndicator> indicator = m_searchActivityIndicator;
    QMetaObject::invokeMethod(this, [indicator] {
        if (indicator)
            indicator->startAnimating();
    }, Qt::QueuedConnection);
}

void OVSearchViewController::stopSearchActivityIndicator()
{
    // Being visible is enough to go on: text typed and emptied within one turn of the event loop
    // leaves the indicator shown but not yet animating, and it still has to be taken away.
    if (!m_searchActivityIndicator || (!m_searchActivityIndicator->isAnimating() && m_searchActivityIndicator->isHidden()))
        return;
    if (!textFieldForSearchBar(m_searchBar))
        return;
    QPointer<OVActivityIndicator> indicator = m_searchActivityIndicator;
    QPointer<QAction> magnifier = m_searchBarDefaultLeftView;
    QMetaObject::invokeMethod(this, [indicator, magnifier] {
        if (indicator) {
            indicator->stopAnimating();
            indicator->hide();
        }
        if (magnifier)
            magnifier->setVisible(true);
    }, Qt::QueuedConnection);
}

void OVSearchViewController::searchBarTextDidChange(const QString &text)
{
    // Only emptied text ends the active state here; finishing the editing leaves it as it was.
    if (!text.isEmpty()) {
        m_active = true;
        startSearchActivityIndicator();
    } else {
        stopSearchActivityIndicator();
        m_active = false;
    }
}

void OVSearchViewController::searchBarTextDidBeginEditing()
{
    if (m_searchBar)
        m_searchBar->setFocus();
    m_active = true;
}

void OVSearchViewController::searchBarTextDidEndEditing()
{
    // Losing the focus can emit editingFinished again, which leads back here. The field has no
    // focus by then, so clearFocus() does nothing and the chain ends.
    if (m_searchBar)
        m_searchBar->clearFocus();
}

void OVSearchViewController::searchBarCancelButtonClicked()
{
    searchBarTextDidEndEditing();
}
