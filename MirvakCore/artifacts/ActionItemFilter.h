#pragma once

#include "MirvakCore/artifacts/ActionItem.h"

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The review filter of a list of action items. Dismissed items never pass.
enum class ActionItemFilter {
    open, // not done
    done, // done
    all,  // every item that is not dismissed
};

inline constexpr std::array<ActionItemFilter, 3> allActionItemFilters{ActionItemFilter::open, ActionItemFilter::done,
                                                                      ActionItemFilter::all};

// "open", "done", "all": the stored text and the id.
std::string_view toString(ActionItemFilter filter);
std::optional<ActionItemFilter> parseActionItemFilter(std::string_view raw);
// "Open", "Done", "All".
std::string_view title(ActionItemFilter filter);
bool includes(ActionItemFilter filter, const ActionItem& item);

} // namespace mirvak
