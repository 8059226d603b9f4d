#include "MirvakCore/detection/NativeChatClassifier.h"

#include "MirvakCore/detection/AccessibilityRoles.h"

#include "MirvakCore/detection/DetectionText.h"
#include "MirvakCore/platform/Text.h"

#include <map>

#include <unicode/uchar.h>

namespace mirvak {

namespace {

constexpr std::string_view chatWordPattern =
    "(^|[^a-z])(chat|messages?|mensage(m|ns)|mensajes?|conversa|bate-papo)([^a-z]|$)";
constexpr std::string_view composerPattern = "(type|compose|write|send|digite|escreva|enviar|escribe)\\b";
// A line that is only a time stamp: a time, or a day word alone or followed
// by a time ("Yesterday 9:15", "Today, 10:42 AM"). A day word that starts a
// sentence ("Now I can hear you") is a message.
constexpr std::string_view timestampPattern =
    "^(\\d{1,2}[:.]\\d{2}(:\\d{2})?\\s?([ap]\\.?\\s?m\\.?)?|(today|yesterday|hoje|ontem|now|agora)(,?\\s*\\d{1,2}[:.]"
    "\\d{2}(:\\d{2})?\\s?([ap]\\.?\\s?m\\.?)?)?)$";
// A line that only says to whom a message went: the recipient with at most
// a parenthesised note and a colon ("to Everyone (Privately):"), or the
// note alone. "To me that sounds fine" is a message.
constexpr std::string_view recipientPattern =
    "^((to|para|a|an)\\s*:?\\s*(everyone|everybody|todos|todas|me|mim|tous|alle)(\\s*\\([^)]*\\))?\\s*:?|\\(?("
    "privately|direct message|em particular|mensagem direta|privado)\\)?)$";
constexpr std::string_view fromToAuthorPattern = "^(?:from|de)\\s+(.+?)\\s+(?:to|para)\\s+.+?:?$";
constexpr std::string_view toEveryoneAuthorPattern =
    "^(.+?)\\s+(?:to|para)\\s+(?:everyone|everybody|todos|me|mim)(?:\\s*\\(.*\\))?:?$";

constexpr std::int64_t longestCandidate = 120;
constexpr std::int64_t longestAuthorLine = 80;
constexpr std::int64_t longestIdentifierKey = 180;

// Pieces between runs of white space, joined by single spaces.
std::string collapsedWhitespace(std::string_view text) {
    std::u32string out;
    bool pendingSpace = false;
    for (char32_t c : text::codePoints(text)) {
        if (text::isWhitespace(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out.push_back(U' ');
            pendingSpace = false;
        }
        out.push_back(c);
    }
    return text::utf8(out);
}

// Trimmed of space separators and tabs.
std::string horizontallyTrimmed(std::string_view text) {
    std::u32string points = text::codePoints(text);
    const auto horizontal = [](char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; };
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && horizontal(points[begin])) {
        ++begin;
    }
    while (end > begin && horizontal(points[end - 1])) {
        --end;
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::optional<std::string> headerAuthor(const std::string& line) {
    for (std::string_view pattern : {fromToAuthorPattern, toEveryoneAuthorPattern}) {
        const auto match = detectionText::firstMatch(pattern, line);
        if (match && match->size() > 1 && (*match)[1]) {
            return horizontallyTrimmed(*(*match)[1]);
        }
    }
    return std::nullopt;
}

bool looksLikeAuthor(const std::string& line) {
    return text::characterCount(line) <= longestAuthorLine && !line.ends_with(".") && !line.ends_with("?") &&
           !line.ends_with("!") && line.find("://") == std::string::npos;
}

} // namespace

const std::set<std::string, std::less<>>& NativeChatClassifier::containerRoles() {
    static const std::set<std::string, std::less<>> roles{"AXList", "AXTable", "AXOutline", "AXScrollArea",
                                                          "AXGroup"};
    return roles;
}

std::optional<std::string> NativeChatClassifier::containerRole(std::string_view atspiRoleName) {
    std::string role = AccessibilityRoles::axRole(atspiRoleName);
    if (!containerRoles().contains(role)) {
        return std::nullopt;
    }
    return role;
}

bool NativeChatClassifier::isChatContainer(std::string_view role, std::string_view identifier,
                                           std::string_view label) {
    if (!containerRoles().contains(role)) {
        return false;
    }
    std::string spacedIdentifier(identifier);
    for (char& c : spacedIdentifier) {
        if (c == '_' || c == '-') {
            c = ' ';
        }
    }
    for (const std::string& candidate : {std::string(label), spacedIdentifier}) {
        if (candidate.empty() || text::characterCount(candidate) > longestCandidate) {
            continue;
        }
        if (detectionText::finds(chatWordPattern, candidate) && !detectionText::finds(composerPattern, candidate)) {
            return true;
        }
    }
    return false;
}

std::vector<NativeChatObservation> NativeChatClassifier::messages(const std::vector<NativeChatRow>& rows) {
    std::map<std::string, int> identifierCount;
    for (const NativeChatRow& row : rows) {
        if (row.identifier && !row.identifier->empty()) {
            ++identifierCount[*row.identifier];
        }
    }
    std::vector<NativeChatObservation> observations;
    std::optional<std::string> currentAuthor;
    std::map<std::string, int> fingerprints;
    for (const NativeChatRow& row : rows) {
        std::optional<std::string> timestamp;
        std::optional<std::string> ownAuthor;
        std::vector<std::string> content;
        for (const std::string& raw : row.texts) {
            const std::string line = collapsedWhitespace(raw);
            if (line.empty()) {
                continue;
            }
            if (detectionText::finds(timestampPattern, line)) {
                if (!timestamp) {
                    timestamp = line;
                }
                continue;
            }
            if (detectionText::finds(recipientPattern, line)) {
                continue;
            }
            if (!ownAuthor && content.empty()) {
                if (std::optional<std::string> author = headerAuthor(line)) {
                    ownAuthor = std::move(author);
                    continue;
                }
            }
            content.push_back(line);
        }
        if (ownAuthor) {
            currentAuthor = ownAuthor;
        } else if (content.size() >= 2 && looksLikeAuthor(content.front())) {
            currentAuthor = content.front();
            content.erase(content.begin());
        }
        if (content.empty()) {
            continue;
        }
        std::string text;
        for (const std::string& line : content) {
            if (!text.empty()) {
                text += '\n';
            }
            text += line;
        }
        std::string key;
        if (row.identifier && !row.identifier->empty() &&
            text::characterCount(*row.identifier) <= longestIdentifierKey &&
            identifierCount[*row.identifier] == 1) {
            key = *row.identifier;
        } else {
            const std::string stamp = timestamp.value_or("");
            const std::string fingerprint = stamp + "\x1F" + currentAuthor.value_or("") + "\x1F" + text;
            key = stamp + "#" + std::to_string(fingerprints[fingerprint]++);
        }
        observations.push_back(NativeChatObservation{std::move(key), currentAuthor, std::move(text)});
    }
    return observations;
}

} // namespace mirvak
