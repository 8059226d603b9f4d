#pragma once

#include "MirvakCore/platform/Error.h"

namespace mirvak {

// Raised by a live insights model adapter when the prompt does not fit the
// model's context. The session never shows it: it shortens the transcript
// excerpt and tries again on a later tick.
class LiveInsightsModelError : public Error {
public:
    enum class Kind {
        contextTooLarge,
    };

    static LiveInsightsModelError contextTooLarge();

    Kind kind() const noexcept { return kind_; }

private:
    LiveInsightsModelError(Kind kind, std::string description);

    Kind kind_;
};

} // namespace mirvak
