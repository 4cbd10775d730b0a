#pragma once

#include <QtGlobal>

// Where a document keeps the annotations the crew makes. The numbers are the ones configured and
// kept (0 to 3); they meet this type in setAnnotationSaveMode's callers only.
enum class PVAnnotationSaveMode : qint64 {
    Disabled = 0,           // nothing is saved
    SideFile = 1,           // beside the PDF only
    Embedded = 2,           // inside the PDF only (the app's own documents)
    EmbeddedOrSideFile = 3, // inside the PDF, beside it when the file cannot take them
};
