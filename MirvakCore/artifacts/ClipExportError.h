#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>

namespace mirvak {

// The clip exporter's own failures; the description is what the clip export
// shows. Equal when of the same case and, for unreadable media, the same
// file name.
class ClipExportError : public Error {
public:
    enum class Kind {
        unreadableMedia, // carries the segment file's name
        compositionFailed,
        exportUnavailable,
        outputExists,
    };

    static ClipExportError unreadableMedia(std::string fileName);
    static ClipExportError of(Kind kind); // a case that carries nothing

    Kind kind() const noexcept { return kind_; }
    const std::string& fileName() const noexcept { return fileName_; }

    friend bool operator==(const ClipExportError& a, const ClipExportError& b) {
        return a.kind_ == b.kind_ && a.fileName_ == b.fileName_;
    }

private:
    ClipExportError(Kind kind, std::string fileName);

    Kind kind_;
    std::string fileName_;
};

} // namespace mirvak
