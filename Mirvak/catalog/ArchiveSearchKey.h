#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The form in which a title is searched by substring: compatibility forms
// (ligatures, full-width letters) spelt out, case folded, default-ignorable
// code points (soft hyphens, joiners) and accents removed. A text holds a
// query, case and accents ignored, when its key holds the query's key; the
// key is built once per row, so that a keystroke costs one fold of the
// query and a scan of plain bytes.
std::string archiveSearchKey(std::string_view text);

} // namespace mirvak
