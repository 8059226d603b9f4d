#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirvak::text {

// A quick look at a text that can tell that `findInsensitive(text, needle,
// 0, locale)` finds nothing, without running ICU's string search: for
// searching many short texts of which few match.
//
// The primary-strength match compares the primary weights of the
// collation elements, ignorable ones skipped. As long as every character
// of the text maps to its collation elements alone (it is part of no
// contraction or prefix mapping that applies and no character with a
// primary weight of its decomposition is reordered by normalisation), the
// text's weights are the characters' weights in order. The screen turns
// the text into the needle's weights, each as one byte, with every weight
// the needle does not hold written as a separator and ignorable elements
// left out, and looks for the needle's bytes there. A match of the
// collator is a run of the text's weights equal to the needle's, so it
// always shows as such a run: when the run is absent, there is no match.
// A contraction or prefix mapping can only apply where the characters
// after its first are present; a text with one of those, another
// character the screen cannot map so, or invalid UTF-8, is "may match",
// and so is every text when the needle itself has such a character or the
// collator's settings (numeric or shifted) make the weights depend on
// more than one character.
//
// Each character is looked at through the collator once per screen.
// Not thread-safe: one screen per thread.
class InsensitiveScreen {
public:
    InsensitiveScreen(std::string_view needle, const std::string& locale = {});
    ~InsensitiveScreen();
    InsensitiveScreen(const InsensitiveScreen&) = delete;
    InsensitiveScreen& operator=(const InsensitiveScreen&) = delete;

    // False only when the collator's search cannot find the needle in
    // `text`.
    bool mayMatch(std::string_view text);

    // Whether the screen can rule texts out at all (false: every text may
    // match).
    bool isActive() const { return active_; }

private:
    // How one code point shows in the screened text.
    struct Mapping {
        bool known = false;  // false: the screen cannot tell
        std::string weights; // the needle's weight bytes, 0 for others
    };

    const Mapping& mapping(char32_t c);
    Mapping computed(char32_t c);

public:
    struct Collation;

private:
    // The thread's own, kept for the thread's life.
    Collation* collation_;
    bool active_ = false;
    // The needle's primary weights, as the bytes they are written as.
    std::unordered_map<std::uint32_t, char> weightBytes_;
    std::string needleBytes_;
    Mapping ascii_[128];
    std::unordered_map<char32_t, Mapping> others_;
    std::string screened_; // reused for every text
};

} // namespace mirvak::text
