#include "MirvakCore/calendar/MeetingBriefPeople.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <array>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// Compared with a folded part whose outer punctuation is trimmed, so an entry must be lower case
// with no punctuation around it: "Jr." arrives as "jr".
constexpr std::array<std::string_view, 8> nameSuffixes{"jr", "sr", "phd", "md", "mba", "ii", "iii", "esq"};
// Compared with whole runs of letters, so "bot" does not match "Botha", while "Room4" gives the
// run "room" and does match. An entry holding a digit, space or hyphen could never match.
constexpr std::array<std::string_view, 9> nonPersonWords{"room", "sala", "notetaker", "recorder", "fireflies",
                                                         "otter", "fathom", "resource", "bot"};
// Looked for inside the words joined by single spaces, so an entry needs exactly one space between
// its words.
constexpr std::array<std::string_view, 2> nonPersonPhrases{"note taker", "read ai"};

std::string lowercased(std::string_view text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result the same for every user: under Turkish rules a capital "I"
    // would become a dotless one, and equal addresses would differ.
    value.toLower(icu::Locale::getRoot());
    std::string result;
    value.toUTF8String(result);
    return result;
}

// White space alone: Unicode spaces and the tab.
bool isSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// The Unicode punctuation categories only; symbols such as "+" are not among them.
bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

// Digits and combining marks are not letters here, so callers that must accept marks test for them
// separately.
bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

template <class Predicate>
std::u32string trimmedBy(std::u32string text, Predicate trims) {
    const auto first = std::find_if_not(text.begin(), text.end(), trims);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), trims).base();
    // `base()` points just past the last character kept. When all are trimmed, `first` is the end
    // and `last` the beginning; the comparison turns that reversed range into an empty string.
    return first < last ? std::u32string(first, last) : std::u32string();
}

// Cuts at single bytes, so separators must be ASCII; no byte of a longer UTF-8 character equals
// one, and characters stay whole. Empty pieces are dropped ("a..b" gives "a" and "b"), and callers
// rely on each piece having at least one byte.
std::vector<std::string> split(std::string_view text, std::string_view separators) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string_view::npos) {
            if (!piece.empty()) {
                pieces.push_back(std::move(piece));
            }
            // A moved-from string has no specified content, so it is emptied before the next piece
            // is gathered.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Maximal runs of the characters `inWord` accepts; a combining mark stays
// with the character before it, so a run never splits a character.
template <class Predicate>
std::vector<std::u32string> runs(std::u32string_view text, Predicate inWord) {
    std::vector<std::u32string> words;
    std::u32string word;
    bool inside = false;
    for (char32_t c : text) {
        // Marks are handled before `inWord` is asked, since `isLetter` refuses them: a decomposed
        // "é" would otherwise end its word after the "e". A mark with no open word before it is
        // tested like any other character.
        if (text::isNonBase(c) && !word.empty() && inside) {
            word += c;
            continue;
        }
        inside = inWord(c);
        if (inside) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    // The last word has no character after it to close it.
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string joined(const std::vector<std::u32string>& words) {
    std::string result;
    for (const std::u32string& word : words) {
        if (!result.empty()) {
            result += ' ';
        }
        result += text::utf8(word);
    }
    return result;
}

bool isOpeningBracket(char32_t c) { return c == U'(' || c == U'['; }
bool isClosingBracket(char32_t c) { return c == U')' || c == U']'; }

// What "\s" of a regular expression takes: the tab, the line feed, the form
// feed, the carriage return and the Unicode separators.
bool isPatternSpace(char32_t c) {
    if (c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r') {
        return true;
    }
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_Z_MASK) != 0;
}

// The text without its bracketed parts: from the first opening bracket
// (either kind) to the first closing bracket (either kind) after it, with
// the white space right before the opening one; one left open stays. One
// pass from left to right, so a name made of thousands of brackets costs
// no more than its length: nothing is searched twice, and what is left
// can hold no bracketed part (its opening brackets all come after its last
// closing one).
std::string withoutBrackets(std::string_view text) {
    // For "Jane (Sales) Doe [x" the first round finds the brackets at 5 and 11, steps back over
    // the space to 4, appends "Jane" and sets `kept` to 12. The second round finds no closing
    // bracket and appends " Doe [x", giving "Jane Doe [x".
    const std::u32string value = text::codePoints(text);
    std::u32string result;
    std::size_t kept = 0; // what is before is handled
    for (;;) {
        const auto opening = std::find_if(value.begin() + static_cast<std::ptrdiff_t>(kept), value.end(),
                                          isOpeningBracket);
        // Without an opening bracket there is no `opening + 1` to search from, so the end stands
        // for "no closing bracket" too.
        const auto closing =
            opening == value.end() ? value.end() : std::find_if(opening + 1, value.end(), isClosingBracket);
        if (closing == value.end()) {
            result.append(value, kept);
            return text::utf8(result);
        }
        auto start = opening;
        // The bound stops the walk at the start of the text when nothing but white space comes
        // before the bracket.
        while (start > value.begin() + static_cast<std::ptrdiff_t>(kept) && isPatternSpace(*(start - 1))) {
            --start;
        }
        result.append(value.begin() + static_cast<std::ptrdiff_t>(kept), start);
        kept = static_cast<std::size_t>(closing - value.begin()) + 1;
    }
}

// The first piece of the text split at "@" that is not empty.
std::optional<std::string> localPart(std::string_view address) {
    // Text without "@" comes back whole, "@@room" gives "room", and text of nothing but "@" gives
    // nothing. For a normalised address this is the part before its only "@".
    const std::vector<std::string> pieces = split(address, "@");
    if (pieces.empty()) {
        return std::nullopt;
    }
    return pieces.front();
}

} // namespace

std::string MeetingBriefPeople::fold(std::string_view value) {
    return text::widthFolded(text::folded(text::nfc(value)));
}

const std::set<std::string, std::less<>>& MeetingBriefPeople::publicMailDomains() {
    // Entries are lower case and in the form `organization` reduces a host to, so
    // "mail.uol.com.br" is found as "uol.com.br".
    static const std::set<std::string, std::less<>> domains{
        "gmail.com", "googlemail.com", "outlook.com", "hotmail.com", "live.com", "msn.com",
        "icloud.com", "me.com", "mac.com", "yahoo.com", "ymail.com", "aol.com",
        "proton.me", "protonmail.com", "pm.me", "gmx.com", "gmx.net", "zoho.com",
        "fastmail.com", "hey.com", "mail.com", "yandex.com", "uol.com.br", "bol.com.br",
        "terra.com.br", "ig.com.br", "hotmail.com.br", "yahoo.com.br", "outlook.com.br", "live.com.br"};
    return domains;
}

std::optional<std::string> MeetingBriefPeople::normalizedEmail(const std::optional<std::string>& value) {
    // An absent value is treated as an empty one and fails the "@" count. Lower-casing comes
    // before the prefix test, so "MAILTO:" is removed too.
    std::string address = lowercased(text::trimmed(value.value_or("")));
    if (address.starts_with("mailto:")) {
        address.erase(0, 7);
    }
    if (std::count(address.begin(), address.end(), '@') != 1) {
        return std::nullopt;
    }
    const std::size_t at = address.find('@');
    // Refuses "@acme.com" and "jane@localhost". A dot before the "@" does not count.
    if (at == 0 || address.find('.', at + 1) == std::string::npos) {
        return std::nullopt;
    }
    for (char32_t c : text::codePoints(address)) {
        if (text::isWhitespace(c) || text::isLineBreak(c)) {
            return std::nullopt;
        }
    }
    return address;
}

std::optional<std::string> MeetingBriefPeople::nameKey(const std::optional<std::string>& name) {
    if (!name) {
        return std::nullopt;
    }
    // Counted in bytes and before trimming, so an overlong name is refused before any pass over
    // its characters.
    if (name->size() > attendeeNameLimit) {
        return std::nullopt;
    }
    const std::string trimmedName = text::trimmed(*name);
    if (trimmedName.empty() || trimmedName.find('@') != std::string::npos) {
        return std::nullopt;
    }
    // Brackets go before the commas are counted: "Jane Doe (Sales, EU)" has no comma left and is
    // not turned round.
    const std::string bare = withoutBrackets(trimmedName);
    std::vector<std::u32string> pieces;
    for (const std::string& piece : split(bare, ",")) {
        pieces.push_back(trimmedBy(text::codePoints(piece), isSpace));
    }
    std::string ordered = bare;
    // Only two parts are read as "Last, First". With three, as in "Doe, Jane, PhD", the order
    // stays and the key is "doe jane phd".
    if (pieces.size() == 2) {
        const std::string second = text::utf8(trimmedBy(text::codePoints(fold(text::utf8(pieces[1]))), isPunctuation));
        if (std::find(nameSuffixes.begin(), nameSuffixes.end(), second) != nameSuffixes.end()) {
            ordered = text::utf8(pieces[0]);
        } else {
            ordered = text::utf8(pieces[1]) + " " + text::utf8(pieces[0]);
        }
    }
    std::vector<std::u32string> words;
    for (std::u32string word :
         runs(text::codePoints(fold(ordered)), [](char32_t c) { return isLetter(c) || c == U'\'' || c == U'-'; })) {
        // "'Jane' - Doe" gives the runs "'jane'", "-" and "doe". Trimming leaves the middle one
        // empty, so it is skipped and the key is "jane doe"; the apostrophe inside "o'brien"
        // stays.
        word = trimmedBy(std::move(word), [](char32_t c) { return c == U'\'' || c == U'-'; });
        if (!word.empty()) {
            words.push_back(std::move(word));
        }
    }
    if (words.empty()) {
        return std::nullopt;
    }
    return joined(words);
}

std::optional<std::string> MeetingBriefPeople::nameKeyFromEmail(const std::optional<std::string>& email) {
    const std::optional<std::string> address = normalizedEmail(email);
    if (!address) {
        return std::nullopt;
    }
    const std::optional<std::string> local = localPart(*address);
    if (!local) {
        return std::nullopt;
    }
    const std::vector<std::string> pieces = split(*local, "._-");
    // "jdoe" does not show where a first name ends, so one piece gives no key.
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    std::string result;
    for (const std::string& piece : pieces) {
        const std::u32string letters = text::codePoints(piece);
        // One unfit piece rejects the whole address: "j.doe" has a piece that is too short and
        // "jane.doe2" a digit.
        if (text::characterCount(piece) < 2 ||
            !std::all_of(letters.begin(), letters.end(), [](char32_t c) { return isLetter(c) || text::isNonBase(c); })) {
            return std::nullopt;
        }
        result += (result.empty() ? "" : " ") + piece;
    }
    // The address was only lower-cased so far; folding also removes accents, as `nameKey` does, so
    // that the two keys can be equal.
    return fold(result);
}

std::optional<std::string> MeetingBriefPeople::firstNameKey(const std::optional<std::string>& key) {
    if (!key) {
        return std::nullopt;
    }
    // Relies on keys separating their words with a space. An initial, as in "j doe", gives
    // nothing.
    const std::vector<std::string> words = split(*key, " ");
    if (words.empty() || text::characterCount(words.front()) < 2) {
        return std::nullopt;
    }
    return words.front();
}

std::optional<MeetingBriefPeople::Organization> MeetingBriefPeople::organization(std::string_view email) {
    const std::optional<std::string> address = normalizedEmail(std::string(email));
    if (!address) {
        return std::nullopt;
    }
    const std::string host = address->substr(address->rfind('@') + 1);
    const std::vector<std::string> labels = split(host, ".");
    // A host such as "acme." passes `normalizedEmail` by its dot but has one label once empty ones
    // are dropped.
    if (labels.size() < 2) {
        return std::nullopt;
    }
    // "mail.acme.co.uk" ends in "uk" after "co", so three labels are kept: "acme.co.uk". In
    // "mail.acme.de" the label before "de" has four characters, so two are kept: "acme.de".
    const std::size_t count = labels.size() >= 3 && text::characterCount(labels.back()) == 2 &&
                                      text::characterCount(labels[labels.size() - 2]) < 4
                                  ? 3
                                  : 2;
    std::string domain;
    for (std::size_t index = labels.size() - count; index < labels.size(); ++index) {
        domain += (domain.empty() ? "" : ".") + labels[index];
    }
    const auto& publicDomains = publicMailDomains();
    if (publicDomains.contains(domain) || publicDomains.contains(host)) {
        return Organization{domain, std::nullopt};
    }
    const std::string& label = labels[labels.size() - count];
    if (text::characterCount(label) < 2) {
        return Organization{domain, std::nullopt};
    }
    std::string name;
    for (const std::string& piece : split(label, "-")) {
        std::u32string letters = text::codePoints(piece);
        // `split` gives no empty piece, so there is a first letter. The others stay lower case, as
        // `normalizedEmail` left them: "ACME-LABS.COM" gives "Acme Labs".
        letters[0] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(letters[0])));
        name += (name.empty() ? "" : " ") + text::utf8(letters);
    }
    return Organization{domain, name};
}

bool MeetingBriefPeople::isNonPerson(std::string_view name, const std::optional<std::string>& email) {
    if (const std::optional<std::string> address = normalizedEmail(email)) {
        if (address->substr(address->rfind('@') + 1).ends_with(resourceCalendarDomain)) {
            return true;
        }
    }
    // Unlike in `nameKey`, "-" and "'" end a word here, so "Otter-Bot" is tested as "otter" and
    // "bot".
    std::vector<std::u32string> words = runs(text::codePoints(fold(name)), isLetter);
    // Takes the address as given, not the normalised one, so the words of one that
    // `normalizedEmail` refuses are still tested.
    if (email) {
        if (const std::optional<std::string> local = localPart(*email)) {
            for (std::u32string& word : runs(text::codePoints(fold(*local)), isLetter)) {
                words.push_back(std::move(word));
            }
        }
    }
    for (const std::u32string& word : words) {
        const std::string value = text::utf8(word);
        if (std::find(nonPersonWords.begin(), nonPersonWords.end(), value) != nonPersonWords.end()) {
            return true;
        }
    }
    const std::string phrase = joined(words);
    return std::any_of(nonPersonPhrases.begin(), nonPersonPhrases.end(),
                       [&](std::string_view part) { return phrase.find(part) != std::string::npos; });
}

} // namespace mirvak
