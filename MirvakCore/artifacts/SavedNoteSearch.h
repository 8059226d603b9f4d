#pragma once

#include "MirvakCore/platform/InsensitiveScreen.h"
#include "MirvakCore/platform/Text.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

struct MomentMarker;

// The text side of searching saved notes: whether a moment matches a query,
// the excerpt shown for a hit, and the preview of a moment. Excerpts are at
// most 180 user-perceived characters of the text with white space collapsed,
// with "…" where the text goes on. Pure functions; callable from any thread.
struct SavedNoteSearch {
    SavedNoteSearch() = delete;

    // The excerpt around the first match of `query` in the moment's note,
    // else in its title; none when neither matches or the query has nothing
    // to search for (only white space, only combining marks). Matching
    // ignores case and accents in `locale` (an ICU locale id) and covers
    // whole user-perceived characters.
    static std::optional<std::string> snippet(const MomentMarker& moment, std::string_view query,
                                              const std::string& locale);

    // One query made ready for the notes of a whole search: `snippet`
    // gives what the function above gives for the same query and locale,
    // but the query is normalised and its search set up once, not for
    // every note and title. It borrows this thread's collator: use it on
    // the thread that made it.
    class Query {
    public:
        Query(std::string_view query, const std::string& locale);
        ~Query();
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;

        std::optional<std::string> snippet(const MomentMarker& moment);

    private:
        // None when the query has nothing to search for.
        std::unique_ptr<text::InsensitiveMatcher> matcher_;
        // Rules out the notes and titles that cannot match before the
        // matcher searches them; made with it.
        std::unique_ptr<text::InsensitiveScreen> screen_;
    };

    // The first 180 characters of the note, or of the title when the note is
    // blank, white space collapsed, plus "…" when the text is longer.
    static std::string preview(const MomentMarker& moment);

    // The excerpt of `text` around the characters [first, first + count):
    // up to 60 characters of lead (fewer for a match longer than 120), a
    // window of 180 characters, white space collapsed, an ellipsis on each
    // side where the window does not reach the end of the text.
    static std::string excerpt(std::string_view text, std::size_t first, std::size_t count);
};

} // namespace mirvak
