#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace mirvak {

// The process's compiled regular expressions, by pattern text. Patterns are
// ICU syntax compiled with UREGEX_CASE_INSENSITIVE and no other flag, so
// "\b" is the simple boundary between a word and a non-word character.
//
// Threading: one mutex guards the table and is held while a pattern
// compiles; a compiled `icu::RegexPattern` is immutable and is used after
// the lock is released. Matchers are not thread-safe, so every thread keeps
// its own matcher of each pattern for the searches below, reset for each. Entries are only added, never removed, and the shared
// instance lives to the end of the process, so a returned pointer stays
// valid for good. A pattern that fails to compile is not stored: the next
// call tries again.
class RegexCache {
public:
    RegexCache() = default;
    RegexCache(const RegexCache&) = delete;
    RegexCache& operator=(const RegexCache&) = delete;

    // Created on first use, safe against concurrent first use, never freed.
    static RegexCache& shared();

    // The compiled pattern, or null when it does not compile.
    const icu::RegexPattern* regex(std::string_view pattern);

    // Number of stored patterns.
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<std::string, std::unique_ptr<icu::RegexPattern>> values_;
};

// A match as UTF-16 indexes into the searched text.
struct RegexMatch {
    std::int32_t start = 0;
    std::int32_t end = 0;
    friend bool operator==(const RegexMatch&, const RegexMatch&) = default;
};

// The first match of `pattern` anywhere in `text`, or none; none too when
// the pattern does not compile.
std::optional<RegexMatch> firstRegexMatch(std::string_view pattern, const icu::UnicodeString& text);
// Every non-overlapping match, in text order.
std::vector<RegexMatch> allRegexMatches(std::string_view pattern, const icu::UnicodeString& text);
// Every non-overlapping match with its capture groups: element 0 is the
// whole match, element i group i; a group that took part in no match has
// start and end -1.
std::vector<std::vector<RegexMatch>> allRegexMatchGroups(std::string_view pattern, const icu::UnicodeString& text);
// Whether `pattern` finds a match anywhere in `text`.
bool regexFinds(std::string_view pattern, const icu::UnicodeString& text);
// `text` with every match replaced by `replacement` (taken literally);
// `text` unchanged when the pattern does not compile.
icu::UnicodeString regexReplacingAll(std::string_view pattern, const icu::UnicodeString& text,
                                     const icu::UnicodeString& replacement);

} // namespace mirvak
