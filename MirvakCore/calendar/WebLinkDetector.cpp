/*
 * Scans text from left to right for http and https links. At each position the scheme test decides
 * whether a candidate starts; the candidate then grows over URL characters, loses its trailing
 * punctuation and must pass the URL parser. The scan resumes after the whole stretch, whether or
 * not the candidate was kept, so results never overlap and repeated links are repeated in the
 * result.
 */
#include "MirvakCore/calendar/WebLinkDetector.h"

#include "MirvakCore/platform/Url.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace mirvak {

namespace {

bool isURLCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=%";
    return others.find(c) != std::string_view::npos;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `at` must not exceed the text's size, or the unsigned subtraction wraps. `prefix` must be lower
// case, since only the text's side is folded.
bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[at + i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The length of the scheme and "://" at `at`, or 0.
std::size_t schemeLength(std::string_view text, std::size_t at) {
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (startsWithIgnoringCase(text, at, scheme)) {
            return scheme.size();
        }
    }
    return 0;
}

// Whether the last character of `link` is a closing bracket that has no
// opening partner inside the link.
bool endsWithUnpairedBracket(std::string_view link) {
    // `link` must not be empty because of `back()`; `trimmedLink` checks that first.
    static constexpr std::array<std::pair<char, char>, 2> pairs{{{'(', ')'}, {'[', ']'}}};
    for (const auto& [open, close] : pairs) {
        if (link.back() == close) {
            return std::count(link.begin(), link.end(), open) < std::count(link.begin(), link.end(), close);
        }
    }
    return false;
}

std::string_view trimmedLink(std::string_view link) {
    static constexpr std::string_view trailing = ".,;:!?'\"";
    // One character goes per pass and both tests run again, so mixed endings unwind: "/a)." loses
    // the dot, then the bracket, while "/a_(b))" loses just one bracket.
    while (!link.empty()) {
        if (trailing.find(link.back()) != std::string_view::npos || endsWithUnpairedBracket(link)) {
            link.remove_suffix(1);
        } else {
            break;
        }
    }
    return link;
}

} // namespace

std::vector<std::string> WebLinkDetector::links(std::string_view text) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t scheme = schemeLength(text, at);
        if (scheme == 0) {
            ++at;
            continue;
        }
        std::size_t end = at + scheme;
        while (end < text.size() && isURLCharacter(text[end])) {
            ++end;
        }
        const std::string_view link = trimmedLink(text.substr(at, end - at));
        if (link.size() > scheme && Url::parse(link)) {
            found.emplace_back(link);
        }
        at = std::max(end, at + 1);
    }
    return found;
}

} // namespace mirvak
