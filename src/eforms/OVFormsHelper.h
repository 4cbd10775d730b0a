#pragma once

#include <QString>

// Helpers of the eForms module over form packages and their files.
class OVFormsHelper
{
public:
    OVFormsHelper() = delete;

    // Unpacks the archive into the folder (created when missing), synchronously; no entry may
    // leave the folder. Whether that succeeded.
    static bool expandZipFile(const QString &zipPath, const QString &folderPath);
};
