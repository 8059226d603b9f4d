#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace mirvak {

// The rules that turn loosely written calendar attendees and transcript
// speakers into comparable keys, and that tell people from rooms, resource
// calendars and note-taking bots. Keys are folded (`fold`), so equal keys
// mean equal under case, accents, width and canonical equivalence. Pure
// functions: any thread may call them at once.
struct MeetingBriefPeople {
    // Case-, diacritic- and width-insensitive, no locale: NFC, then case
    // folding with marks removed, then full- and half-width forms mapped to
    // their ordinary ones.
    static std::string fold(std::string_view text);

    // The consumer mail domains that name no organisation (30 of them),
    // built once on first use.
    static const std::set<std::string, std::less<>>& publicMailDomains();
    // Addresses on this domain (or a subdomain) are calendars of rooms,
    // resources and groups.
    static constexpr std::string_view resourceCalendarDomain = "calendar.google.com";

    // The address trimmed, lower-cased and without a leading "mailto:",
    // when it has exactly one "@" with something before it, a "." after it
    // and no white space anywhere; nothing otherwise.
    static std::optional<std::string> normalizedEmail(const std::optional<std::string>& value);

    // The folded words of a display name, joined with single spaces:
    // bracketed parts removed, "Last, First" turned round ("Doe, Jane" →
    // "jane doe") unless the second part is a suffix ("Smith, Jr." →
    // "smith"), words made of letters, "'" and "-" (neither at a word's
    // ends). Nothing for an absent or empty name, one holding "@", one
    // without words, or one longer than an attendee's name may be
    // (`attendeeNameLimit` bytes), such as a speaker's or an owner's.
    static std::optional<std::string> nameKey(const std::optional<std::string>& name);
    // The name an address of the form first.last (or first_last,
    // first-last) spells: at least two pieces, each of two or more letters.
    static std::optional<std::string> nameKeyFromEmail(const std::optional<std::string>& email);
    // The first word of a key when it has two or more characters.
    static std::optional<std::string> firstNameKey(const std::optional<std::string>& key);

    struct Organization {
        std::string domain;              // the registrable domain
        std::optional<std::string> name; // none for public mail domains
        bool operator==(const Organization&) const = default;
    };
    // The registrable domain of the address (the last two labels, or three
    // for a country code under a short second-level label such as co.uk)
    // and a name made of its first label ("acme-labs" → "Acme Labs");
    // nothing for an invalid address or a host of one label.
    static std::optional<Organization> organization(std::string_view email);

    // Whether the attendee is a room, a resource or group calendar or a
    // note-taking bot: an address on the resource-calendar domain, a word
    // of the name or of the address's local part that is one of the
    // non-person words, or the words joined holding "note taker" or
    // "read ai".
    static bool isNonPerson(std::string_view name, const std::optional<std::string>& email);
};

} // namespace mirvak
