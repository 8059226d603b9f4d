#pragma once

#include "MirvakCore/artifacts/ActionItemChange.h"

#include <functional>

namespace mirvak {

// How a list saves one edit of an item: the list's model runs the change
// and answers `done(true)` once it is saved, `done(false)` when it was
// refused or failed (the model shows why). The answer comes later, on the
// GUI thread; a row never writes anything itself.
using ActionItemApply = std::function<void(const ActionItemChange& change, std::function<void(bool saved)> done)>;

} // namespace mirvak
