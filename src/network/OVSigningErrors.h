#pragma once

// Why a PKCS#12 import failed. The cases carry no text of their own; screens word them.
enum class OVSigningErrors {
    wrongPassword,
    fileNotExists,
    dataImportFailed,
    emptyItems,
    wrongItemsFormat,
    readPrivateKeyFailed,
};
