/*
 * Turns a hunspell dictionary and its suffix rules into a lookup of how a word is capitalised. The
 * constructor parses the rules into `suffixes_` and files the stems under their lower-case form. A
 * lookup never expands the dictionary: it undoes each suffix that fits the word, looks for the
 * resulting stem, and puts the suffix back on the stem's own spelling. `addSpelling` gathers the
 * forms found in order, and the result is trimmed at the end.
 */
#include "MirvakCore/platform/EnglishWordList.h"

#include "MirvakCore/platform/Text.h"

#include <fstream>
#include <sstream>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// Uses the root locale so that keys do not depend on the machine's language; Turkish rules, for
// one, would lower "I" to a dotless i and miss the stem.
std::string lowerCase(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

bool holdsUpperCase(std::string_view text) {
    for (char32_t c : text::codePoints(text)) {
        if (u_isUUppercase(static_cast<UChar32>(c))) {
            return true;
        }
    }
    return false;
}

// Whether every letter is a capital, two of them or more; a possessive
// "'s" after them counts for none ("IDA's").
bool allCapitals(std::string_view text) {
    if (text.ends_with("'s")) {
        text.remove_suffix(2);
    }
    int letters = 0;
    for (char32_t c : text::codePoints(text)) {
        if (u_isalpha(static_cast<UChar32>(c))) {
            if (!u_isUUppercase(static_cast<UChar32>(c))) {
                return false;
            }
            ++letters;
        }
    }
    // One capital alone, as in "I", could just as well be an ordinary capitalised word, so it does
    // not count as an acronym.
    return letters >= 2;
}

// Whether the first letter is a capital and the others are not.
bool onlyFirstCapital(std::string_view text) {
    bool first = true;
    for (char32_t c : text::codePoints(text)) {
        if (!u_isalpha(static_cast<UChar32>(c))) {
            continue;
        }
        // The first letter must be upper case and each later one must not be: "Alice's" passes,
        // since the apostrophe is skipped, while "McDonald" fails at its "D".
        if (first != static_cast<bool>(u_isUUppercase(static_cast<UChar32>(c)))) {
            return false;
        }
        first = false;
    }
    // `first` is still true when the text held no letter, which is no match.
    return !first;
}

// Splits at runs of spaces and tabs, so no field is empty. The fields are views into `line` and
// last only as long as its text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        if (end > at) {
            result.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return result;
}

// Splits at line feeds and drops a carriage return before them. Empty lines are kept, but a line
// feed at the very end adds none. The lines are views into `text`.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        result.push_back(line);
        at = end + 1;
    }
    return result;
}

std::optional<std::string> readWhole(const char* file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << input.rdbuf();
    if (input.bad()) {
        return std::nullopt;
    }
    return contents.str();
}

} // namespace

EnglishWordList::EnglishWordList(std::string_view dictionary, std::string_view affixes) {
    // "SFX <flag> <strip> <add>[/<flags>] <condition>" after each
    // "SFX <flag> <Y|N> <count>" header; "0" stands for nothing.
    for (std::string_view line : lines(affixes)) {
        const std::vector<std::string_view> parts = fields(line);
        // The field count also drops the rule headers, which have four fields. Flags are matched
        // as single characters, so a longer one is skipped.
        if (parts.size() < 5 || parts[0] != "SFX" || parts[1].size() != 1) {
            continue;
        }
        Suffix suffix;
        suffix.flag = parts[1][0];
        // Lower-cased because `spellings` appends it to a lower-case root to form the key for
        // `stems_`.
        suffix.strip = parts[2] == "0" ? std::string() : lowerCase(parts[2]);
        // Flags after the slash would allow a further suffix on top of this one; they are cut off,
        // as a lookup undoes a single suffix.
        std::string_view add = parts[3].substr(0, parts[3].find('/'));
        suffix.add = add == "0" ? std::string() : std::string(add);
        const std::string_view condition = parts[4];
        bool parsed = true;
        // "[^aeiou]y" becomes two positions, one refusing the five vowels and one requiring "y". A
        // lone "." leaves the list empty, which accepts any stem.
        if (condition != ".") {
            for (std::size_t at = 0; at < condition.size();) {
                Suffix::Position position;
                if (condition[at] == '[') {
                    const std::size_t close = condition.find(']', at);
                    if (close == std::string_view::npos) {
                        // An unclosed bracket discards the whole rule, since a condition cut short
                        // would accept too many stems.
                        parsed = false;
                        break;
                    }
                    std::string_view inside = condition.substr(at + 1, close - at - 1);
                    if (!inside.empty() && inside.front() == '^') {
                        position.negated = true;
                        inside.remove_prefix(1);
                    }
                    position.characters = inside;
                    at = close + 1;
                } else if (condition[at] == '.') {
                    ++at;
                } else {
                    position.characters = condition.substr(at, 1);
                    ++at;
                }
                suffix.condition.push_back(std::move(position));
            }
        }
        if (parsed) {
            suffixes_.push_back(std::move(suffix));
        }
    }
    const std::vector<std::string_view> entries = lines(dictionary);
    // The first line is the entry count.
    for (std::size_t index = 1; index < entries.size(); ++index) {
        const std::vector<std::string_view> parts = fields(entries[index]);
        if (parts.empty()) {
            continue;
        }
        const std::string_view entry = parts.front();
        const std::size_t slash = entry.find('/');
        // "cat/SM" gives the spelling "cat" with flags "SM"; without a slash the whole entry is
        // the spelling and the flags are empty.
        Stem stem{std::string(entry.substr(0, slash)),
                  slash == std::string_view::npos ? std::string() : std::string(entry.substr(slash + 1))};
        if (stem.spelling.empty()) {
            continue;
        }
        // "bob" and "Bob" share the key "bob" and stay in dictionary order, which `addSpelling`
        // relies on to prefer the first.
        stems_[lowerCase(stem.spelling)].push_back(std::move(stem));
    }
}

const EnglishWordList& EnglishWordList::system() {
    static const EnglishWordList list = [] {
        const std::optional<std::string> dictionary = readWhole(systemDictionary);
        const std::optional<std::string> affixes = readWhole(systemAffixes);
        // Either file alone is of no use. The empty list is then kept for the life of the process,
        // because the static is initialised only once.
        if (!dictionary || !affixes) {
            return EnglishWordList();
        }
        return EnglishWordList(*dictionary, *affixes);
    }();
    return list;
}

bool EnglishWordList::Suffix::accepts(std::string_view stem) const {
    // A condition entry per character at the stem's end, ASCII letters
    // only, as in the English affix file.
    if (stem.size() < condition.size()) {
        return false;
    }
    const std::string_view end = stem.substr(stem.size() - condition.size());
    for (std::size_t index = 0; index < condition.size(); ++index) {
        const Position& position = condition[index];
        if (position.characters.empty()) {
            continue;
        }
        const bool listed = position.characters.find(end[index]) != std::string::npos;
        // Refuses a listed character when negated and an unlisted one when not: against
        // "[^aeiou]", "e" is listed and negated, so the stem fails.
        if (listed == position.negated) {
            return false;
        }
    }
    return true;
}

void EnglishWordList::addSpelling(const std::string& form, Spellings& into) const {
    if (!holdsUpperCase(form)) {
        into.lowerCase = true;
        return;
    }
    // Of a name held both plain and with an inner capital ("Fitzgerald"
    // and "FitzGerald"), the plain one is how it is mostly written; an
    // acronym ("ISIS" beside "Isis") stays first.
    if (!into.capitalized || (onlyFirstCapital(form) && !allCapitals(*into.capitalized) &&
                              !onlyFirstCapital(*into.capitalized))) {
        into.capitalized = form;
    }
    // Noted even when `capitalized` holds the same form, as an acronym may already be there;
    // `spellings` clears it where it tells nothing.
    if (!into.name && onlyFirstCapital(form)) {
        into.name = form;
    }
}

EnglishWordList::Spellings EnglishWordList::spellings(std::string_view word) const {
    Spellings result;
    const std::string lower = lowerCase(word);
    if (lower.empty()) {
        return result;
    }
    if (const auto found = stems_.find(lower); found != stems_.end()) {
        for (const Stem& stem : found->second) {
            addSpelling(stem.spelling, result);
        }
    }
    for (const Suffix& suffix : suffixes_) {
        // The word must be longer than the suffix, so that something of the stem is left.
        if (lower.size() <= suffix.add.size() || !std::string_view(lower).ends_with(suffix.add)) {
            continue;
        }
        // With strip "y" and add "ies", "parties" leaves "part" and becomes the root "party". The
        // condition is then tested on that root, as it describes the stem before the suffix.
        const std::string root = lower.substr(0, lower.size() - suffix.add.size()) + suffix.strip;
        if (!suffix.accepts(root)) {
            continue;
        }
        const auto found = stems_.find(root);
        if (found == stems_.end()) {
            continue;
        }
        for (const Stem& stem : found->second) {
            // The rule applies only to stems carrying its flag. The length check keeps the
            // subtraction below from wrapping, since a spelling can differ in byte length from its
            // lower-case key.
            if (stem.flags.find(suffix.flag) == std::string::npos || stem.spelling.size() < suffix.strip.size()) {
                continue;
            }
            // Built from the stem's spelling rather than the key, which keeps its capitals:
            // "Alice" with "'s" gives "Alice's".
            addSpelling(stem.spelling.substr(0, stem.spelling.size() - suffix.strip.size()) + suffix.add, result);
        }
    }
    // A name is told apart only from an acronym of the same letters.
    if (!result.capitalized || !allCapitals(*result.capitalized)) {
        // For "alice" the name would merely repeat "Alice" and is cleared; for "sam", held as
        // "SAM" and "Sam", it stays.
        result.name.reset();
    }
    return result;
}

} // namespace mirvak
