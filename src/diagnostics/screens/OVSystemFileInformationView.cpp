/*
 * Shows the stored system files as a list that is rebuilt whenever the context reports a change or
 * a save. reloadData() fetches the files and turns them into plain texts in m_rows, then calls
 * applyTheme(), which builds the row widgets from those texts. A theme switch therefore redraws
 * the rows without a new fetch, and rowTexts() reports what the last fetch gave. m_rows is the one
 * link between the two steps, so it has to be filled before applyTheme() runs.
 */
#include "diagnostics/screens/OVSystemFileInformationView.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVSortDescriptor.h"
#include "ui/OVUITheme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

OVSystemFileInformationView::OVSystemFileInformationView(OVManagedObjectContext *context, QWidget *parent)
    : OVDiagnosticsSheet(OVLocalizedString("SystemFiles Information"), parent), m_context(context),
      m_scrollArea(new QScrollArea(this)), m_listView(new QWidget), m_listLayout(new QVBoxLayout(m_listView))
{
    setObjectName(QStringLiteral("OVSystemFileInformationView"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidget(m_listView);
    m_listLayout->setContentsMargins(16, 0, 16, 16);
    m_listLayout->setSpacing(0);
    contentLayout()->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(m_scrollArea);
    // A null context is accepted: nothing is followed and the list has no rows.
    if (context) {
        connect(context, &OVManagedObjectContext::objectsDidChange, this, [this] { reloadData(); });
        connect(context, &OVManagedObjectContext::didSave, this, [this] { reloadData(); });
    }
    // The first load comes last because it ends in applyTheme(), which needs the scroll area and
    // the list layout in place.
    reloadData();
}

QList<QStringList> OVSystemFileInformationView::rowTexts() const
{
    return m_rows;
}

void OVSystemFileInformationView::reloadData()
{
    // Cleared before the context is checked, so a context that has been destroyed in the meantime
    // (m_context is then null) leaves no old rows behind.
    m_rows.clear();
    if (m_context) {
        OVFetchRequest request(SystemFile::entityName());
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("name"), true)});
        OVICUDateFormat &format = OVDateFormatter::utcDateTimeFormatter();
        for (OVManagedObject *object : m_context->executeFetchRequest(request)) {
            // The cast is unchecked; it relies on the request asking for SystemFile's own entity.
            auto *file = static_cast<SystemFile *>(object);
            QStringList row{file->name()};
            // A file may have no version yet: its row then has the name and the download text,
            // without a modification time or a size.
            SystemFileVersion *version = file->lastVersion();
            if (version && version->fileModifiedAt().isValid())
                row << OVLocalizedString("Modified: %@").replace(QStringLiteral("%@"), format.format(version->fileModifiedAt()));
            if (file->downloadedAt().isValid())
                row << OVLocalizedString("Downloaded: %@").replace(QStringLiteral("%@"), format.format(file->downloadedAt()));
            else
                row << OVLocalizedString("Not Downloaded");
            // The test is for a stored value, not for a size above zero, so a stored 0 still gets
            // its size text.
            if (version && version->fileSize().isValid())
                row << OVLocalizedString("Size: %@").replace(QStringLiteral("%@"),
                                                             OVUtilities::humanReadableSize(version->fileSize().toLongLong()));
            m_rows << row;
        }
    }
    applyTheme();
}

// Colours the list and builds its rows from m_rows. The style sheets carry the colours as text, so
// a new theme needs new labels or new style sheets; making the rows again covers that and changed
// data alike.
void OVSystemFileInformationView::applyTheme()
{
    OVDiagnosticsSheet::applyTheme();
    OVUITheme *theme = currentTheme();
    // Without a theme there are no colours to build with, and the row widgets stay as they are.
    if (!theme)
        return;
    const QColor background = theme->colorForName(QStringLiteral("tableDocumentBackgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    const QColor error = theme->colorForName(QStringLiteral("errorColor"));
    QPalette palette = m_listView->palette();
    palette.setColor(QPalette::Window, background);
    m_listView->setPalette(palette);
    m_listView->setAutoFillBackground(true);
    m_scrollArea->setPalette(palette);
    // The rows are made anew: a theme switch recolours every text.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        // takeAt() hands the layout item over, so it is deleted here, while its widget belongs to
        // the list view and goes by deleteLater() once control is back in the event loop. The
        // closing stretch is an item without a widget.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QColor divider = text;
    divider.setAlphaF(0.25);
    for (int position = 0; position < m_rows.size(); ++position) {
        const QStringList &row = m_rows.at(position);
        auto *rowView = new QWidget(m_listView);
        rowView->setObjectName(QStringLiteral("systemFileRow"));
        rowView->setMinimumHeight(56);
        auto *rowLayout = new QVBoxLayout(rowView);
        // The first row gets 16 pixels above it, since the list's own top margin is 0; the later
        // ones get 6.
        rowLayout->setContentsMargins(0, position == 0 ? 16 : 6, 0, 0);
        rowLayout->setSpacing(4);
        auto *name = new QLabel(row.value(0), rowView);
        name->setObjectName(QStringLiteral("systemFileName"));
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(text.name()));
        rowLayout->addWidget(name);
        auto *details = new QHBoxLayout;
        details->setSpacing(16);
        for (int i = 1; i < row.size(); ++i) {
            auto *label = new QLabel(row.at(i), rowView);
            // The row holds display texts, so the state is recognised by comparing with the same
            // localized string reloadData() put in. Both places must use the same key, or the
            // error colour is lost.
            const bool notDownloaded = row.at(i) == OVLocalizedString("Not Downloaded");
            label->setObjectName(notDownloaded ? QStringLiteral("notDownloadedLabel") : QStringLiteral("detailLabel"));
            label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg((notDownloaded ? error : text).name()));
            details->addWidget(label);
        }
        details->addStretch(1);
        rowLayout->addLayout(details);
        auto *line = new QFrame(rowView);
        line->setFixedHeight(1);
        // HexArgb keeps the quarter opacity in the colour's text; the plain name() would drop the
        // alpha and draw a full-strength line.
        line->setStyleSheet(QStringLiteral("background: %1;").arg(divider.name(QColor::HexArgb)));
        rowLayout->addWidget(line);
        m_listLayout->addWidget(rowView);
    }
    // The stretch takes the spare height, so that a few rows stay together at the top.
    m_listLayout->addStretch(1);
}
