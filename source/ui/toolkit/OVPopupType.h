#pragma once

#include <cstdint>

/** The kinds of popup message. Below 17 an error (one OK button), 17 to 25 a warning (a
    question up to 22, a note with OK above), 26 and above a progress message with a progress
    bar and CANCEL. */
enum class OVPopupType : std::uint8_t
{
    presetSystemError = 0,
    imageLoadError = 1,
    packImportError = 2,
    packExportError = 3,
    packNameExists = 4,
    packImageError = 5,
    presetLoadError = 6,
    presetSaveError = 7,
    presetNameExists = 8,
    newerVersionState = 9,
    libraryLocationError = 10,
    missingSamples = 11,
    userSampleImportError = 12,
    exportFileError = 13,
    customFolderNotLocal = 14,
    factoryContentDownloadError = 15,
    confirmPresetOverwrite = 17,
    confirmPresetDelete = 18,
    confirmPackRemove = 19,
    confirmFolderRemove = 20,
    confirmExportedLoopsDelete = 21,
    confirmLibraryTransfer = 22,
    libraryTransferIncomplete = 23,
    libraryTransferProgress = 26
};
