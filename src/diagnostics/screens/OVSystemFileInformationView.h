#pragma once

#include "diagnostics/screens/OVDiagnosticsSheet.h"

#include <QPointer>

class QScrollArea;
class QVBoxLayout;
class OVManagedObjectContext;

// The system files the server delivered, ordered by name, each with when its current version
// was changed on the server, when it was downloaded and its size, or "Not Downloaded" in the
// error colour. It follows the store: a change of the context it was given redraws the list.
// Times are UTC ("yyyy-MM-dd HH:mm"). Main thread, with the main context.
class OVSystemFileInformationView : public OVDiagnosticsSheet
{
    Q_OBJECT
public:
    explicit OVSystemFileInformationView(OVManagedObjectContext *context, QWidget *parent = nullptr);

    // The rows' texts as shown, one entry per file: name, then the detail texts.
    QList<QStringList> rowTexts() const;
    void reloadData();
    void applyTheme() override;

private:
    QPointer<OVManagedObjectContext> m_context;
    QScrollArea *m_scrollArea;
    QWidget *m_listView;
    QVBoxLayout *m_listLayout;
    QList<QStringList> m_rows;
};
