#include "briefings/OVBriefingImporter.h"
#include "core/OVLocalized.h"
#include "model/BriefingDefinition.h"
#include "ui/OVUIUtilities.h"

// The importer's question which definition an imported briefing belongs to, as the standard
// alert: one default-style action per definition, in the order given, and no way to cancel (the
// briefing is already saved and needs one). Installed when the library loads, so the importer
// never includes a screen.
namespace {

void briefingDefinitionChooserAlert(const QList<BriefingDefinition *> &definitions,
                                    std::function<void(BriefingDefinition *chosen)> choice)
{
    QList<OVAlertAction> actions;
    for (BriefingDefinition *definition : definitions) {
        actions << OVAlertAction::actionWithTitle(definition->displayName(), OVAlertAction::Style::Default,
                                                  [definition, choice] { choice(definition); });
    }
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Briefing Definition"),
                                      OVLocalizedString("Please choose one of the briefing definitions below"), actions);
}

[[maybe_unused]] const bool briefingDefinitionChooserAlertInstalled = [] {
    OVBriefingImporter::setDefinitionChooser(briefingDefinitionChooserAlert);
    return true;
}();

} // namespace
