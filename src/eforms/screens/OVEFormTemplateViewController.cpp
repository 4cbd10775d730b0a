#include "eforms/screens/OVEFormTemplateViewController.h"

#include "model/EReport.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTableView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

OVEFormTemplateViewController::OVEFormTemplateViewController(QWidget *parent) : eReportingViewController(parent)
{
    setObjectName(QStringLiteral("OVEFormTemplateViewController"));
    setWindowTitle(QStringLiteral("eForm Templates"));
    // The chooser lists every template: no search field.
    searchBar()->hide();
    configureCancelButton();
    updateView();
}

void OVEFormTemplateViewController::configureCancelButton()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("navigationBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 8, 4);
    auto *title = new QLabel(windowTitle(), bar);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    row->addWidget(title, 1);
    m_cancelButton = new QToolButton(bar);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setIcon(OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")));
    m_cancelButton->setAutoRaise(true);
    connect(m_cancelButton, &QToolButton::clicked, this, &OVEFormTemplateViewController::cancelAction);
    row->addWidget(m_cancelButton);
    mainLayout()->insertWidget(0, bar);
}


OVFetchRequest OVEFormTemplateViewController::fetchedRequest()
{
    OVFetchRequest request = baseRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(state == %@)"), {EReport::stateDefinition()}));
    return request;
}

OVFetchRequest OVEFormTemplateViewController::fetchedRequestForState(const QString &) { return fetchedRequest(); }

QString OVEFormTemplateViewController::titleForHeaderInSection(OVTableView *, int) { return {}; }

QWidget *OVEFormTemplateViewController::viewForHeaderInSection(OVTableView *, int) { return nullptr; }

int OVEFormTemplateViewController::heightForHeaderInSection(OVTableView *, int) { return 0; }

void OVEFormTemplateViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    EReport *report = eReportAtIndexPath(indexPath);
    if (report && m_delegate)
        m_delegate->didSelectEForm(report);
    QPointer<OVEFormTemplateViewController> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->closeChooser();
    });
}

void OVEFormTemplateViewController::cancelAction() { closeChooser(); }

void OVEFormTemplateViewController::closeChooser()
{
    Q_EMIT closed();
    if (auto *sheet = qobject_cast<QDialog *>(window()))
        sheet->close();
    else
        close();
}
