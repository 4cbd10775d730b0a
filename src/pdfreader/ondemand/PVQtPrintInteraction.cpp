// The print panel of the reader on Qt's print support, which lives in the on-demand module.
#include "pdfreader/Controller/PVPrintInteraction.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVOnDemandModule.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

// Runs one print panel at a time. present() prepares the printer and opens the panel without
// blocking, and panelFinished() draws the items once the user accepts. Closing the panel by hand
// emits dismissed and then finished, whereas dismiss() emits dismissed alone.
class PVQtPrintInteraction : public PVPrintInteraction
{
public:
    ~PVQtPrintInteraction() override { dismiss(); }

    bool present(const QList<PVPrintItem> &items, const QString &jobName, QWidget *parent) override
    {
        // A second call while a panel is open is refused and leaves the running job's items and
        // printer untouched.
        if (items.isEmpty() || m_panel)
            return false;
        m_items = items;
        m_jobName = jobName;
        // Kept as a member because the panel writes the user's choices into it and panelFinished()
        // draws on it later.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Pages are drawn through the renderer's bitmaps: 300 dpi keeps text sharp on paper
        // without bitmaps of the printer's full resolution.
        m_printer->setResolution(300);
        m_printer->setDocName(jobName);
        m_printer->setFullPage(false);
        if (!m_outputFileName.isEmpty()) {
            // Naming the format makes the output PDF whatever suffix the file name has.
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(m_outputFileName);
        }
        auto *panel = new QPrintDialog(m_printer.get(), parent);
        panel->setObjectName(QStringLiteral("PVPrintPanel"));
        panel->setWindowTitle(jobName);
        // The page range can be chosen in the panel.
        panel->setOption(QAbstractPrintDialog::PrintPageRange, true);
        panel->setMinMax(1, 9999);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        m_panel = panel;
        QPointer<PVQtPrintInteraction> self(this);
        connect(panel, &QDialog::finished, this, [self](int result) {
            if (self)
                self->panelFinished(result == QDialog::Accepted);
        });
        panel->open();
        return true;
    }

    void dismiss() override
    {
        if (QPrintDialog *panel = m_panel) {
            m_panel = nullptr;
            // Cut before reject(), which would otherwise run panelFinished() and emit dismissed a
            // second time.
            panel->disconnect(this);
            panel->reject();
            Q_EMIT dismissed();
        }
    }

    bool isPresented() const override { return m_panel != nullptr; }
    QString jobName() const override { return m_jobName; }
    void setOutputFileName(const QString &path) override { m_outputFileName = path; }

private:
    void panelFinished(bool accepted)
    {
        QPointer<QPrintDialog> panel = m_panel;
        // Cleared before any signal goes out, so listeners already see isPresented() as false.
        m_panel = nullptr;
        if (!accepted) {
            Q_EMIT dismissed();
            Q_EMIT finished(false, QString());
            return;
        }
        // Both stay 0 unless a page range was chosen; pages 3 to 5 give from = 3 and to = 5.
        int from = 0;
        int to = 0;
        if (m_printer->printRange() == QPrinter::PageRange) {
            from = m_printer->fromPage();
            to = m_printer->toPage();
        }
        OVError error;
        const int drawn = PVPrintRenderer::printItems(*m_printer, m_items, from, to, {}, &error);
        Q_EMIT dismissed();
        // A negative count means failure and passes on the error text. A cancelled panel also
        // reports false, but with an empty text.
        if (drawn < 0)
            Q_EMIT finished(false, error.description());
        else
            Q_EMIT finished(true, QString());
    }

    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintDialog> m_panel;
    QList<PVPrintItem> m_items;
    QString m_jobName;
    QString m_outputFileName;
};

} // namespace

OV_ONDEMAND_PROVIDE(PVPrintInteraction, PVQtPrintInteraction)
