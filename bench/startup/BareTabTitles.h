#pragma once

// The app's ten tab titles, as the bare yardstick windows show them (the start-up's bare window and
// the crew window benchmark's bare tab widget).
inline constexpr const char *kBareTabTitles[] = {"Home", "Briefings", "Documentation", "eForms", "ZED OdaZozoz", "Notices",
                                                 "Crew memo", "Confirmation", "Transfer Area", "Web-Interface"};
