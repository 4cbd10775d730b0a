#include "eforms/record/OVEFormsManager.h"

#include "core/OVBundle.h"
#include "eforms/record/EReportState.h"
#include "model/EReport.h"
#include "ui/OVUIUtilities.h"

QString OVEFormsManager::imageNameForEReport(const EReport *report)
{
    if (!report || report->fileHash().isEmpty())
        return QStringLiteral("bundle:Placeholder.png");
    const QString state = report->state();
    auto is = [&state](const QString &candidate) { return EReportState::eReportStateListContainsState({candidate}, state); };
    if (is(EReport::stateDefinition()))
        return QStringLiteral("icon:docTypeEFormTemplate");
    if (is(EReport::stateSubmitted()))
        return QStringLiteral("icon:docTypeEFormSubmitted");
    if (is(EReport::stateSaved()))
        return QStringLiteral("icon:docTypeEFormSaved");
    if (is(EReport::stateSent()))
        return QStringLiteral("icon:docTypeEFormSent");
    if (is(EReport::stateReceived()))
        return QStringLiteral("bundle:reports_icon_received.png");
    if (is(EReport::stateTrashed()))
        return QStringLiteral("bundle:reports_icon_trashed.png");
    return {};
}

QIcon OVEFormsManager::imageForeEReport(const EReport *report)
{
    const QString name = imageNameForEReport(report);
    if (name.startsWith(QLatin1String("icon:")))
        return OVUIUtilities::iconImageWithName(name.mid(5));
    if (name.startsWith(QLatin1String("bundle:"))) {
        const QString path = OVBundle::pathForResource(name.mid(7));
        return path.isEmpty() ? QIcon() : QIcon(path);
    }
    return {};
}
