#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text and number rules the MCP server's parts share.
namespace mirvak::mcp {

// The text in NFC; its UTF-8 bytes compare in code-point order, which is
// how names and ids are sorted "in code-point order after canonical
// normalisation". Invalid UTF-8 is kept as it is.
std::string canonicalKey(std::string_view text);

// Sorts ascending by `canonicalKey`; equal keys keep their order.
void sortCanonically(std::vector<std::string>& texts);

// Case, diacritic and width folded: the fixed, locale-independent folding
// tools and resources compare text in ("Café" and "ＣＡＦＥ" give "cafe").
std::string folded(std::string_view text);

// At most `limit` user-perceived characters: longer text becomes its first
// `limit` - 1 characters and "…".
std::string clipped(std::string_view text, std::int64_t limit = 500);

// The value rounded to `decimals` places, halves away from zero, as the
// double nearest that decimal number; none when the value is not finite.
std::optional<double> rounded(double value, int decimals);

// A count argument as the tools read it: `fallback` when absent, otherwise
// truncated toward zero and kept within [minimum, maximum].
std::int64_t wholeNumber(std::optional<double> value, std::int64_t fallback, std::int64_t minimum,
                         std::int64_t maximum);

} // namespace mirvak::mcp
