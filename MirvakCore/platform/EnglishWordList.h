#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirvak {

// The system's English word list (Debian's hunspell en_US dictionary), read
// to learn how a word is written: "alice" only as "Alice", "nasa" only as
// "NASA", "bob" both as "bob" and "Bob". Words are the dictionary's stems
// with their suffix rules (plurals, possessives, verb endings); prefix
// rules and compounds are not read, since they never change how the stem
// is capitalised.
//
// Immutable once built; any thread may read it.
class EnglishWordList {
public:
    // How the list holds one word.
    struct Spellings {
        // The list's spelling of the word with a capital or other upper-case
        // letter ("Alice's", "NASA", "McDonald"); of several, one whose only
        // capital is the first letter before one with an inner capital
        // ("Fitzgerald", not "FitzGerald"), else the first in dictionary
        // order. None when it holds none.
        std::optional<std::string> capitalized;
        // Whether it also holds the word written all in lower case.
        bool lowerCase = false;
        // Where `capitalized` is written in capitals only, an acronym, and
        // the list also holds the word with its first letter the only
        // capital, that spelling, a name ("Isis" beside "ISIS", "Sam"
        // beside "SAM"); else none.
        std::optional<std::string> name;
        bool operator==(const Spellings&) const = default;
    };

    // Where Debian's hunspell-en-us puts the dictionary and its affix file.
    static constexpr const char* systemDictionary = "/usr/share/hunspell/en_US.dic";
    static constexpr const char* systemAffixes = "/usr/share/hunspell/en_US.aff";

    // An empty list: every word unknown.
    EnglishWordList() = default;
    // A list of the dictionary text ("count" line, then "word/FLAGS" lines)
    // and the affix text (its "SFX" rules; every other line is ignored).
    // Lines that do not parse are skipped.
    EnglishWordList(std::string_view dictionary, std::string_view affixes);

    // The system list, read once on first use, thread-safely; empty when the
    // files cannot be read.
    static const EnglishWordList& system();

    // How the list holds `word`, compared without regard to case: the
    // stems equal to it, and the stems that one suffix rule turns into it.
    Spellings spellings(std::string_view word) const;

    bool empty() const { return stems_.empty(); }

private:
    struct Stem {
        std::string spelling;
        std::string flags;
    };
    struct Suffix {
        char flag = 0;
        std::string strip;
        std::string add;
        // The condition on the end of the stem, one entry per character:
        // the characters it accepts (or refuses, when `negated`), empty
        // for ".".
        struct Position {
            std::string characters;
            bool negated = false;
        };
        std::vector<Position> condition;
        bool accepts(std::string_view stem) const;
    };

    void addSpelling(const std::string& form, Spellings& into) const;

    // Lower-case stem to the dictionary's entries with that stem.
    std::unordered_map<std::string, std::vector<Stem>> stems_;
    std::vector<Suffix> suffixes_;
};

} // namespace mirvak
