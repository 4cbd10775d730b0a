/*
 * Links a flight-folder document to its parameter file, which is held as a string and not opened
 * or read here.
 */
#include "model/ArincParameterFile.h"

#include "model/ArincBaseDocument.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincParameterFile *ArincParameterFile::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The cast returns null for a null or differently typed object, so the caller checks before
    // setting the file.
    auto *object = dynamic_cast<ArincParameterFile *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincParameterFile::file() const { return stringValue(QStringLiteral("file")); }
void ArincParameterFile::setFile(const QString &value) { setValueForKey(value, QStringLiteral("file")); }
ArincBaseDocument *ArincParameterFile::document() const { return relatedObject<ArincBaseDocument>(QStringLiteral("document")); }
void ArincParameterFile::setDocument(ArincBaseDocument *value) { setObjectForKey(value, QStringLiteral("document")); }
