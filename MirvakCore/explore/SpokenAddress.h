#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// How a speaker addresses somebody by name before saying anything to
// them: an opener, then one or two names, then at least one more word
// ("Thanks Ana Berg can you …", "So ronaldo rebecca what do you think …").
// The casing of on-device transcripts and the question ledger read an
// address the same way, each with its own test of which word is a name.
// Pure functions over folded words; any thread may call them. The word
// lists are folded constants built once, thread-safely, on first use.
namespace SpokenAddress {

using WordSet = std::set<std::string, std::less<>>;

// Greetings and thanks: who comes next is spoken to wherever they stand
// ("hi", "hello", "hey", "thanks", "bye", "goodbye", "dear", "morning",
// "welcome"; "thank you" is two words and read by `openerLength`).
const WordSet& greetings();
// Ordinary words that open an address only where the speaker starts
// ("okay", "ok", "so", "well", "right", "alright", "now", "yes", "yeah",
// and "alright" heard as "all right", which `openerLength` and `startsAt`
// read): "so ronaldo what …" and "well connor what …" speak to them, "we
// did so bill said" does not.
const WordSet& openingWords();

// Whether the words from `at` ask the one just addressed something: "can
// you", "could you", "would you", "will you", "do you" … (a word asking and
// "you"), a question word with "you" within the next three words ("what do
// you think", "how are you"), or "please". A name that is also an ordinary
// word is addressed only so ("so mark can you …", but "so mark the date").
bool speaksTo(const std::vector<std::string_view>& words, std::size_t at);

// Whether nothing but lead-ins (QuestionLedger::leadIns) and opening words
// stands before word `at`: where the speaker starts ("right so ana …",
// "all right so ana …").
bool startsAt(const std::vector<std::string_view>& words, std::size_t at);

// The most words an opener takes ("thank you so very much").
inline constexpr std::size_t longestOpener = 5;

// How many words from `at` make an opener: "thank you" or "thanks" with
// how much ("so much", "very much", "so very much", "a lot": 2 to 5
// words), 1 for another greeting, 1 for an opening word and 2 for "all
// right" when `starts` (see `startsAt`), else 0.
std::size_t openerLength(const std::vector<std::string_view>& words, std::size_t at, bool starts);

// How many words from `first` address somebody: an opener
// (`openerLength` with `starts`), then one or two words that `isName`
// (called with their positions) takes for names, while at least one word
// remains after them; 0 when they make no address.
std::size_t length(const std::vector<std::string_view>& words, std::size_t first, bool starts,
                   const std::function<bool(std::size_t)>& isName);

} // namespace SpokenAddress

} // namespace mirvak
