#pragma once

#include <nlohmann/json_fwd.hpp>

namespace mirvak::json {

// How one JSON value becomes a T. Json.h specialises it for the types the
// documents use; a record type gets it by declaring `static T fromJSON(const
// nlohmann::json&)`. Declared on its own so that a header which only adds a
// specialisation for its own type (an enumeration read from its raw text)
// does not pull in the whole JSON library.
template <class T, class Enable = void>
struct Decoder;

} // namespace mirvak::json
