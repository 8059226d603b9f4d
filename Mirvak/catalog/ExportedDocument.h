#pragma once

#include <string>

namespace mirvak {

// A meeting document the automation actions hand out: its bytes and the
// file name to offer with them.
struct ExportedDocument {
    std::string data;
    std::string fileName;

    bool operator==(const ExportedDocument&) const = default;
};

} // namespace mirvak
