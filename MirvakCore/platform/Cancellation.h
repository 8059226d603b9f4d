#pragma once

#include "MirvakCore/platform/Error.h"

#include <stop_token>

namespace mirvak {

// The check a long piece of work makes between its steps: throws
// `CancellationError` once its stop has been asked for.
inline void checkCancellation(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace mirvak
