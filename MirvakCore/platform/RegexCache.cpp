/*
 * Runs case-insensitive ICU searches without compiling a pattern again for each one. Compiled
 * patterns sit in one map shared by all threads behind a lock, and each thread builds its own
 * matchers from them. Every search function first gets its matcher from `matcherFor`, which points
 * it at the new text, and then steps it with `find`. Since a thread has one matcher per pattern, a
 * search must be finished before the same pattern is used again on that thread. A pattern that
 * does not compile behaves like one that matches nothing.
 */
#include "MirvakCore/platform/RegexCache.h"

#include <map>

namespace mirvak {

RegexCache& RegexCache::shared() {
    // Deliberately never destroyed: threads still searching at exit keep
    // valid patterns.
    static RegexCache* const instance = new RegexCache();
    return *instance;
}

// The lock is held while compiling, so two threads asking for the same new pattern compile it
// once. The returned pointer is used after the lock is released; it stays good because the map
// owns the pattern and no function here removes an entry.
const icu::RegexPattern* RegexCache::regex(std::string_view pattern) {
    const std::lock_guard guard(lock_);
    const std::string key(pattern);
    if (const auto found = values_.find(key); found != values_.end()) {
        return found->second.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size()))),
        UREGEX_CASE_INSENSITIVE, parseError, status));
    // Failures are not stored, so a bad pattern is compiled again, and fails again, at each
    // request.
    if (U_FAILURE(status) || !compiled) {
        return nullptr;
    }
    // Taken before the move below, which leaves `compiled` null.
    const icu::RegexPattern* result = compiled.get();
    values_.emplace(key, std::move(compiled));
    return result;
}

std::size_t RegexCache::size() const {
    const std::lock_guard guard(lock_);
    return values_.size();
}

namespace {

// The calling thread's matcher of `pattern`, set to search `text`; null
// when the pattern does not compile. Matchers are kept per thread and reset
// for each search: making one per search cost more than many searches do.
// The matcher holds on to `text` only until the search that follows ends.
icu::RegexMatcher* matcherFor(std::string_view pattern, const icu::UnicodeString& text) {
    // Being per thread, this map needs no lock. Its matchers refer to patterns owned by the shared
    // cache, which therefore has to outlive them.
    thread_local std::map<std::string, std::unique_ptr<icu::RegexMatcher>, std::less<>> matchers;
    auto found = matchers.find(pattern);
    if (found == matchers.end()) {
        const icu::RegexPattern* compiled = RegexCache::shared().regex(pattern);
        if (compiled == nullptr) {
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
        if (U_FAILURE(status) || !matcher) {
            return nullptr;
        }
        found = matchers.emplace(std::string(pattern), std::move(matcher)).first;
    }
    // The reset also drops the position left by the previous search, so `find` starts at the
    // beginning of the text.
    found->second->reset(text);
    return found->second.get();
}

} // namespace

std::optional<RegexMatch> firstRegexMatch(std::string_view pattern, const icu::UnicodeString& text) {
    icu::RegexMatcher* const matcher = matcherFor(pattern, text);
    if (!matcher || !matcher->find()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Offsets count UTF-16 units and the end is exclusive: in "a😀b", "b" is 3 to 4, as the emoji
    // takes two units.
    const RegexMatch match{matcher->start(status), matcher->end(status)};
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return match;
}

std::vector<RegexMatch> allRegexMatches(std::string_view pattern, const icu::UnicodeString& text) {
    std::vector<RegexMatch> matches;
    icu::RegexMatcher* const matcher = matcherFor(pattern, text);
    if (!matcher) {
        return matches;
    }
    // ICU moves on by itself after an empty match, so a pattern such as "x*" cannot hold this loop
    // in place.
    while (matcher->find()) {
        UErrorCode status = U_ZERO_ERROR;
        const RegexMatch match{matcher->start(status), matcher->end(status)};
        if (U_FAILURE(status)) {
            break;
        }
        matches.push_back(match);
    }
    return matches;
}

std::vector<std::vector<RegexMatch>> allRegexMatchGroups(std::string_view pattern, const icu::UnicodeString& text) {
    std::vector<std::vector<RegexMatch>> matches;
    icu::RegexMatcher* const matcher = matcherFor(pattern, text);
    if (!matcher) {
        return matches;
    }
    while (matcher->find()) {
        UErrorCode status = U_ZERO_ERROR;
        std::vector<RegexMatch> groups;
        // Group 0 is the whole match and `groupCount` leaves it out, hence "<=". A group that took
        // no part has -1 for both ends: "(a)|(b)" on "b" gives 0 to 1, -1 to -1, 0 to 1.
        for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
            groups.push_back({matcher->start(group, status), matcher->end(group, status)});
        }
        if (U_FAILURE(status)) {
            break;
        }
        matches.push_back(std::move(groups));
    }
    return matches;
}

bool regexFinds(std::string_view pattern, const icu::UnicodeString& text) {
    icu::RegexMatcher* const matcher = matcherFor(pattern, text);
    return matcher && matcher->find();
}

icu::UnicodeString regexReplacingAll(std::string_view pattern, const icu::UnicodeString& text,
                                     const icu::UnicodeString& replacement) {
    icu::RegexMatcher* const matcher = matcherFor(pattern, text);
    // Without a match the text stays as it is; no copy is built.
    if (!matcher || !matcher->find()) {
        return text;
    }
    // Literal replacement: "$" and "\" in the template would be special.
    icu::UnicodeString quoted;
    for (int32_t index = 0; index < replacement.length(); ++index) {
        const char16_t unit = replacement.charAt(index);
        // "$1" becomes "\$1", which ICU inserts as the two characters "$1" rather than as the
        // first group.
        if (unit == u'$' || unit == u'\\') {
            quoted.append(u'\\');
        }
        quoted.append(unit);
    }
    UErrorCode status = U_ZERO_ERROR;
    // `replaceAll` resets the matcher first, so the match already consumed by the `find` above is
    // replaced too.
    icu::UnicodeString result = matcher->replaceAll(quoted, status);
    if (U_FAILURE(status)) {
        return text;
    }
    return result;
}

} // namespace mirvak
