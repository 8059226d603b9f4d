#pragma once

#include "Mirvak/ui/commands/ReviewNoteCommand.h"
#include "Mirvak/ui/commands/ReviewTranscriptCommand.h"

#include <optional>

namespace mirvak {

// The review screen's actions that existed where the palette was opened,
// captured from the window's focused values. Either may be absent.
struct PaletteReviewContext {
    std::optional<ReviewTranscriptCommand> transcript;
    std::optional<ReviewNoteCommand> note;
};

} // namespace mirvak
