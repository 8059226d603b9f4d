#pragma once

#include "Mirvak/cloud/CloudUploadRequest.h"

#include <string>

namespace mirvak {

// What the upload consent sheet says for one request, paragraph by
// paragraph. Only `destinationNote` differs between the destinations.
struct CloudUploadConsentTexts {
    // "Upload to Synced Folder?", "Upload to Google Drive?".
    std::string title;
    // What the ZIP holds, quoting the meeting's title without white space
    // at either end ("Untitled meeting" when nothing is left), as plain text.
    std::string contents;
    std::string encryption;
    std::string destinationNote;
    std::string permission;

    static CloudUploadConsentTexts of(const CloudUploadRequest& request);

    bool operator==(const CloudUploadConsentTexts&) const = default;
};

} // namespace mirvak
