/*
 * Pins down how ActionItemText decides whether a spoken sentence is an action item, in English and
 * Portuguese. Tables of sentences drive the cleaning, folding, sentence splitting and match keys,
 * and the candidate test that builds on the cleaning and folding. The candidate test skips a regex
 * search when a cheap check for literal anchors rules out a match, so PatternPaths spells out
 * strings each rule pattern matches and candidateByEveryPattern repeats the decision without the
 * shortcut, to show that skipping changes no answer. The last tests cover the regex cache,
 * including searches from several threads.
 */
#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

// Each row isolates one rule or the precedence between two. A sentence needs at least four words
// and fifteen characters, refusals win over everything else, and a sentence ending in a question
// mark counts only if it holds a request. "Send it to him" has enough words but 4+1+2+1+2+1+3 = 14
// characters, so it falls one short.
TEST(ActionItemCandidate, RuleTable) {
    // sentence | the cleaned candidate, or nullopt for no candidate
    struct Case {
        const char* name;
        const char* sentence;
        // The text is compared too, not just its presence: a candidate comes back cleaned but
        // otherwise as written, so full-width letters or a curly apostrophe must survive even
        // though the rules searched a folded form.
        std::optional<std::string> expected;
    };
    // The first two rows show that fillers are stripped repeatedly, not once: "So, um, " goes
    // entirely, and "Okay, so, yeah." leaves nothing to judge.
    const std::vector<Case> cases = {
        {"fillers stripped, commitment", "So, um, I'll send the deck by Friday...", "I'll send the deck by Friday"},
        {"fillers are the whole sentence", "Okay, so, yeah.", std::nullopt},
        {"portuguese vou + verb", "E a\xC3\xAD, vou mandar o relat\xC3\xB3rio amanh\xC3\xA3",
         "Vou mandar o relat\xC3\xB3rio amanh\xC3\xA3"},
        {"small talk removed", "Let's get started with the agenda", std::nullopt},
        {"question with request", "Can you send me the slides?", "Can you send me the slides?"},
        {"question without request", "Will we have time tomorrow?", std::nullopt},
        {"refusal beats task and deadline", "We won't need to send anything by Friday", std::nullopt},
        {"task word and deadline", "The deadline is next week for everyone", "The deadline is next week for everyone"},
        {"task word without deadline", "The deadline is tight for everyone here", std::nullopt},
        {"request word before task rule", "Submit the report by Friday please", "Submit the report by Friday please"},
        {"four words but 14 characters", "Send it to him", std::nullopt},
        {"three words", "Send the deck.", std::nullopt},
        {"curly apostrophe commitment", "I\xE2\x80\x99ll write the summary tonight", "I\xE2\x80\x99ll write the summary tonight"},
        {"portuguese refusal", "N\xC3\xA3o vamos mandar nada hoje", std::nullopt},
        {"portuguese small talk", "Vou te falar uma coisa agora mesmo", std::nullopt},
        {"we need to", "We need to fix the login page", "We need to fix the login page"},
        {"action items word", "Those are the action items for today", "Those are the action items for today"},
        {"portuguese obligation", "Precisamos revisar o contrato inteiro", "Precisamos revisar o contrato inteiro"},
        {"portuguese request", "Voc\xC3\xAA pode enviar a planilha depois", "Voc\xC3\xAA pode enviar a planilha depois"},
        {"portuguese por favor", "Por favor olhe isso com calma", "Por favor olhe isso com calma"},
        {"imperative english", "Schedule a call with the vendor", "Schedule a call with the vendor"},
        {"imperative portuguese", "Manda o arquivo pro cliente", "Manda o arquivo pro cliente"},
        {"portuguese task and deadline", "O prazo de entregar \xC3\xA9 dia 12", "O prazo de entregar \xC3\xA9 dia 12"},
        {"english month deadline", "Budget submit window ends March 3rd", "Budget submit window ends March 3rd"},
        {"portuguese deadline phrase", "Tudo pra finalizar at\xC3\xA9 sexta", "Tudo pra finalizar at\xC3\xA9 sexta"},
        {"plain statement", "The weather was lovely this weekend", std::nullopt},
        {"full-width letters fold", "\xEF\xBC\xB7\xEF\xBD\x85 need to ship the build", "\xEF\xBC\xB7\xEF\xBD\x85 need to ship the build"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // EXPECT rather than ASSERT, so one wrong row doesn't hide the others; the trace above
        // names the row that failed.
        EXPECT_EQ(ActionItemText::candidate(item.sentence), item.expected);
    }
}

// Every string the pattern matches along each of its paths: groups give
// each alternative, "?" and "*" also the empty string, "\w+" a word no
// anchor holds, "\d{1,2}" one and two digits. Enough of ICU's syntax for
// the rule lists.
class PatternPaths {
public:
    // Keeps a view, not a copy, so the pattern's characters must outlive this object.
    explicit PatternPaths(std::string_view pattern) : pattern_(pattern) {}

    // Usable once per object, since parsing moves position_ to the end and nothing resets it. The
    // check for an unparsed rest catches a stray ")", at which sequence() stops without consuming
    // it; otherwise the paths would silently cover just the front of the pattern.
    std::vector<std::string> all() {
        std::vector<std::string> paths = alternation();
        EXPECT_EQ(position_, pattern_.size()) << "unparsed rest of " << pattern_;
        return paths;
    }

private:
    // Top of a recursive descent: alternation() calls sequence(), which calls atom(), which comes
    // back here for a group. Paths of the branches are added up, so "a|b|c" gives three. It
    // returns at ")" or at the end and leaves the ")" for atom().
    std::vector<std::string> alternation() {
        std::vector<std::string> paths = sequence();
        while (position_ < pattern_.size() && pattern_[position_] == '|') {
            ++position_;
            for (std::string& path : sequence()) {
                paths.push_back(std::move(path));
            }
        }
        return paths;
    }

    // Builds the cross product of the items in a row. "a(b|c)?" starts from one empty path,
    // becomes "a", then joins "b", "c" and "" to give "ab", "ac" and "a". The number of paths
    // multiplies with each choice, which stays practical for short rule patterns.
    std::vector<std::string> sequence() {
        // One empty string, not an empty list: with no heads the product would stay empty forever,
        // and an empty branch such as the second one in "(a|)" would lose its path.
        std::vector<std::string> paths{""};
        while (position_ < pattern_.size() && pattern_[position_] != '|' && pattern_[position_] != ')') {
            // atom() has to run first, because it moves position_ past the item to the place where
            // quantified() looks for "?", "*", "+" or "{1,2}".
            std::vector<std::string> item = quantified(atom());
            std::vector<std::string> joined;
            for (const std::string& head : paths) {
                for (const std::string& tail : item) {
                    joined.push_back(head + tail);
                }
            }
            paths = std::move(joined);
        }
        return paths;
    }

    // Consumes one item without its quantifier and returns the strings it can stand for. The
    // caller must have checked that a character is left, as sequence() does.
    std::vector<std::string> atom() {
        const char c = pattern_[position_++];
        if (c == '(') {
            std::vector<std::string> inner = alternation();
            EXPECT_EQ(pattern_[position_], ')');
            // Steps over the ")" that ended the inner alternation. Left in place, it would end the
            // enclosing sequence too early, and a quantifier after the group would not be seen.
            ++position_;
            return inner;
        }
        // Members are taken character by character, each as its own path: "[ao]" gives "a" and
        // "o".
        if (c == '[') {
            std::vector<std::string> members;
            while (pattern_[position_] != ']') {
                members.emplace_back(1, pattern_[position_++]);
            }
            ++position_;
            return members;
        }
        // Anchors of the regex kind, here and for "\b" below, match a position and consume no
        // text, so they add an empty string. Returning an empty list instead would wipe out all
        // paths in sequence().
        if (c == '^') {
            return {""};
        }
        if (c == '\\') {
            const char escaped = pattern_[position_++];
            switch (escaped) {
            case 'b':
                return {""};
            case 'w':
                return {"zq"};
            case 'd':
                return {"7"};
            case 's':
                return {" "};
            default:
                // An escape with no special meaning here stands for the character itself, so "\."
                // gives ".".
                return {std::string(1, escaped)};
            }
        }
        return {std::string(1, c)};
    }

    // Takes the item by value and widens it to cover the quantifier that follows, if there is one.
    // Repetition is sampled, not exhausted: "*" is tried with zero and one occurrence, "+" with
    // one.
    std::vector<std::string> quantified(std::vector<std::string> item) {
        if (position_ >= pattern_.size()) {
            return item;
        }
        const char q = pattern_[position_];
        if (q == '?' || q == '*') {
            ++position_;
            item.push_back("");
        } else if (q == '+') {
            ++position_;
        } else if (pattern_.substr(position_, 5) == "{1,2}") {
            position_ += 5;
            // The count is fixed before the loop because push_back makes the list grow; testing
            // against item.size() would never end. Each entry is doubled with itself, so "\d{1,2}"
            // turns "7" into "7" and "77".
            const std::size_t ones = item.size();
            for (std::size_t index = 0; index < ones; ++index) {
                item.push_back(item[index] + item[index]);
            }
        }
        return item;
    }

    std::string_view pattern_;
    // Index of the next unread character, shared by the parsing methods. It only moves forward;
    // there is no backtracking.
    std::size_t position_ = 0;
};

// Changes just the bytes a to z, so multi-byte UTF-8 sequences stay intact: "né" becomes "Né",
// with the accented letter still small.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The anchors a candidate test checks before a search never rule out a
// match: every path through every pattern, as it stands, in capitals and
// between other words, holds one of its pattern's anchors.
TEST(ActionItemAnchors, EveryPathThroughEveryPatternHoldsAnAnchor) {
    // Each pattern list the candidate test searches has to be here. A list left out would have its
    // anchors unchecked, and a wrong anchor makes the candidate test skip a pattern that would
    // have matched.
    const std::vector<std::span<const std::string_view>> lists = {
        ActionItemText::refusalPatterns(), ActionItemText::nonCommitmentPatterns(),
        ActionItemText::commitmentPatterns(), ActionItemText::requestPatterns(),
        ActionItemText::imperativePatterns(), ActionItemText::taskWordPatterns(),
        ActionItemText::deadlinePatterns()};
    for (const auto& list : lists) {
        for (const std::string_view pattern : list) {
            // The check below compares the address of the list, not its contents, to recognise the
            // imperatives. It therefore relies on imperativePatterns() handing out the same
            // storage on each call.
            const std::string_view anchors = ActionItemText::anchors(pattern);
            // Only the imperatives, tried at the start of the text alone,
            // go without.
            EXPECT_EQ(anchors.empty(), list.data() == ActionItemText::imperativePatterns().data()) << pattern;
            const std::vector<std::string> paths = PatternPaths(pattern).all();
            // Without this an empty result would skip the loop below and the pattern would pass
            // with nothing tested.
            ASSERT_FALSE(paths.empty()) << pattern;
            for (const std::string& path : paths) {
                SCOPED_TRACE(std::string(pattern) + " along \"" + path + "\"");
                const icu::UnicodeString alone = icu::UnicodeString::fromUTF8(path);
                // Guards the test itself. If PatternPaths misread a piece of syntax, its strings
                // would say nothing about the pattern, so a path that the real regex doesn't find
                // stops the test instead of being ignored.
                ASSERT_TRUE(regexFinds(pattern, alone)) << "the path is no match: the test's reading is wrong";
                for (const std::string& text : {path, upperAscii(path), "so " + path + " then", "x," + path + "."}) {
                    const icu::UnicodeString searched = icu::UnicodeString::fromUTF8(text);
                    // The variants aren't bound to match: a pattern starting with "^" can lose its
                    // match once "so " stands in front. The anchors owe an answer only where the
                    // regex does find something, so other texts are passed over.
                    if (regexFinds(pattern, searched)) {
                        EXPECT_TRUE(ActionItemText::mayMatch(anchors, searched)) << text;
                    }
                }
            }
        }
    }
}

// A false from mayMatch is a promise that no match exists, while true merely means the regex has
// to be run. Case-insensitive matching can equate characters beyond ASCII with ASCII letters, as
// the Kelvin sign U+212A with "k", which a plain comparison with the anchor would miss. Text
// holding such characters must therefore be let through even when no anchor is seen.
TEST(ActionItemAnchors, RuleOutOnlyAsciiTextWithoutThem) {
    // anchors | text | whether a match may be there
    struct Case {
        const char* name;
        // Alternatives separated by "|"; finding one of them is enough. An empty list rules
        // nothing out.
        std::string_view anchors;
        const char16_t* text;
        bool mayMatch;
    };
    const std::vector<Case> cases = {
        {"anchor present", "we'|we will", u"so we'll go", true},
        {"second anchor", "we'|we will", u"then we will", true},
        {"none present", "we'|we will", u"they went", false},
        {"capitals", "we will", u"WE WILL", true},
        {"no anchors: always tried", "", u"anything", true},
        {"text beyond ascii: always tried", "we will", u"caf\u00e9 only", true},
        {"kelvin sign is beyond ascii", "make", u"ma\u212ae sure", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::mayMatch(item.anchors, icu::UnicodeString(item.text)), item.mayMatch);
    }
}

// The candidate test as it ran before anchors: every pattern searched.
std::optional<std::string> candidateByEveryPattern(std::string_view sentence) {
    const std::string cleaned = ActionItemText::cleanedSentence(sentence);
    // Measured on the cleaned sentence, so stripped fillers don't help a short one over the limit.
    // The count is in characters, not bytes, or accented text would pass sooner than plain text.
    if (ActionItemText::wordCount(cleaned) < 4 || text::characterCount(cleaned) < 15) {
        return std::nullopt;
    }
    const icu::UnicodeString folded = ActionItemText::searchedText(cleaned);
    // Refusals are looked for before small talk is removed and end the decision at once. That
    // order keeps "We won't need to send anything by Friday" out although it holds both a task
    // word and a deadline.
    if (ActionItemText::matchesAny(ActionItemText::refusalPatterns(), folded)) {
        return std::nullopt;
    }
    const icu::UnicodeString stripped = ActionItemText::removingMatches(ActionItemText::nonCommitmentPatterns(), folded);
    const auto any = [&](std::span<const std::string_view> patterns) {
        return ActionItemText::matchesAny(patterns, stripped);
    };
    // A question is judged by the request patterns alone: "Will we have the numbers by then?" is
    // not a candidate, "Could you send the numbers?" is. For other sentences one commitment,
    // request or imperative suffices, whereas a task word needs a deadline beside it: "The
    // deadline is tight for everyone here" fails for lack of one.
    const bool isCandidate =
        cleaned.ends_with("?")
            ? any(ActionItemText::requestPatterns())
            : any(ActionItemText::commitmentPatterns()) || any(ActionItemText::requestPatterns()) ||
                  any(ActionItemText::imperativePatterns()) ||
                  (any(ActionItemText::taskWordPatterns()) && any(ActionItemText::deadlinePatterns()));
    // Hands back the cleaned sentence, not the folded or stripped text the patterns saw; those
    // forms serve the search alone.
    return isCandidate ? std::optional<std::string>(cleaned) : std::nullopt;
}

// The rows gather text where a literal check and a case-insensitive regex could disagree:
// ligatures, long s, dotted capital I, no-break spaces, and anchors buried in longer words such as
// "willow" and "notably".
TEST(ActionItemAnchors, CandidatesAsWhenEveryPatternIsSearched) {
    // sentence | whether it is a candidate (the answer must in any case be
    // the one of searching with every pattern)
    struct Case {
        const char* name;
        const char* sentence;
        bool isCandidate;
    };
    const std::vector<Case> cases = {
        {"capitals", "I'LL SEND THE DECK TOMORROW", true},
        {"curly apostrophe", "We\u2019ll review the contract next week", true},
        {"left curly apostrophe", "We\u2018ll get it done soon enough", true},
        {"full-width letters", "\uFF37\uFF25 \uFF2E\uFF25\uFF25\uFF24 \uFF34\uFF2F ship it now", true},
        {"accents folded", "Voc\u00ea pode enviar a planilha amanh\u00e3", true},
        {"refusal with tilde", "N\u00e3o vamos mandar nada hoje", false},
        {"ligature fi folds", "The deadline: \uFB01nish it by Friday", true},
        {"kelvin sign folds", "Ma\u212Ae sure the deck is ready", true},
        {"long s folds", "Plea\u017Fe send the slides today", true},
        {"dotted capital I", "\u0130'll send the deck by Friday", true},
        {"sharp s", "Die Stra\u00DFe: we must fix the sign", true},
        {"other script beside latin", "\u0414\u0430\u0432\u0430\u0439\u0442\u0435 we need to ship this", true},
        {"no-break spaces", "We\u00A0need\u00A0to fix the login", true},
        {"line breaks and tabs", "we\tneed to\nfix the build today", true},
        {"hyphenated follow-up", "Follow-up with the vendor about pricing", true},
        {"to-do list", "Put it on the to-do list for everyone", true},
        {"anchor inside longer words", "The willow tree will notably grow", false},
        {"task word inside a word", "Sendoff party happens tomorrow evening", false},
        {"task word and deadline", "Sending is fine, the deadline is tomorrow", true},
        {"small talk removed", "Let's see, I will be honest with the team", false},
        {"small talk spelled out", "LET US SEE, I will be honest with the team", false},
        {"removal leaves a commitment", "I'll tell you we need to talk about it", true},
        {"question with request", "Could you send the numbers?", true},
        {"question without request", "Will we have the numbers by then?", false},
        {"day deadline", "Entregar o relat\u00f3rio dia 12 sem falta", true},
        {"month deadline", "Submit the invoice March 3rd to finance", true},
        {"portuguese month", "Prazo de entregar 12 de mar\u00e7o para todos", true},
        {"imperative", "Schedule a call with the vendor", true},
        {"plain statement", "The weather was lovely this weekend", false},
        {"punctuation between anchor words", "We, need. to? fix it all", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto found = ActionItemText::candidate(item.sentence);
        // Two checks, because either alone leaves a gap. Agreement with the full search shows the
        // shortcut loses nothing, but both could be wrong together; the fixed answer on the next
        // line catches that.
        EXPECT_EQ(found, candidateByEveryPattern(item.sentence));
        EXPECT_EQ(found.has_value(), item.isCandidate);
    }
}

// The on-device recogniser writes "let's" out as "let us": each sentence
// is classified alike in both spellings, and a candidate keeps the words
// as said.
TEST(ActionItemCandidate, LetUsReadsAsLets) {
    // what follows "let's" | whether the sentence is a candidate
    struct Case {
        const char* rest;
        bool isCandidate;
    };
    // The first rows are small talk or a refusal once "let's" is in front. "start the meeting now
    // and send the deck by Friday" opens with the same small talk as the first row, yet must
    // remain a candidate for what follows it.
    const std::vector<Case> cases = {
        {"start the meeting now", false},
        {"get started with the agenda", false},
        {"begin with a quick round", false},
        {"see what the numbers say", false},
        {"move on to the hiring plan", false},
        {"wrap up for today everyone", false},
        {"dive in with the first slide", false},
        {"share my screen with everyone", false},
        {"not send anything by Friday", false},
        {"start the meeting now and send the deck by Friday", true},
        {"send the report by Friday", true},
        {"schedule the review for next week", true},
        {"look at the launch plan together", true},
        {"archive the invoices once the budget is closed", true},
        {"make sure the tests pass", true},
        {"go over it together, then we will decide", true},
    };
    // How the two spellings are written: the contraction, and the words
    // as the recogniser writes them.
    const std::vector<std::pair<std::string, std::string>> writings = {
        {"Let's ", "Let us "},
        {"let\xE2\x80\x99s ", "let us "},
        {"LET'S ", "LET US "},
        {"So, let's ", "So, let us "},
        {"Okay everyone let's ", "Okay everyone let  us "},
    };
    // Each ending is tried in all five writings, including one after a filler, one in
    // mid-sentence, and one with two spaces between "let" and "us", which cleaning reduces to one.
    for (const Case& item : cases) {
        for (const auto& [contracted, spelledOut] : writings) {
            const std::string lets = contracted + item.rest;
            const std::string letUs = spelledOut + item.rest;
            SCOPED_TRACE(letUs);
            const auto fromLets = ActionItemText::candidate(lets);
            const auto fromLetUs = ActionItemText::candidate(letUs);
            EXPECT_EQ(fromLets.has_value(), item.isCandidate) << lets;
            // Compares presence and not text, since the two candidates rightly differ in wording:
            // one keeps "Let's", the other "Let us".
            EXPECT_EQ(fromLetUs.has_value(), fromLets.has_value());
            if (fromLetUs) {
                EXPECT_EQ(*fromLetUs, ActionItemText::cleanedSentence(letUs)) << "as said, not contracted";
            }
        }
    }
}

// The rewriting must hit whole words only. "outlet us", "let user" and "élet us" stay, because a
// letter adjoins "let" or "us", while a dash or a full stop counts as a word edge. The expected
// texts are in small letters without accents since folding is part of the same step.
TEST(ActionItemText, SearchedTextReadsLetUsAsLets) {
    // cleaned sentence | what the rules search
    struct Case {
        const char* name;
        const char* text;
        const char16_t* expected;
    };
    const std::vector<Case> cases = {
        {"spelled out", "Let us start", u"let's start"},
        {"contracted", "Let\xE2\x80\x99s start", u"let's start"},
        {"capitals", "So LET US begin", u"so let's begin"},
        {"twice", "let us see, let us go", u"let's see, let's go"},
        {"at the end", "then let us", u"then let's"},
        {"before punctuation", "let us. Then go", u"let's. then go"},
        {"longer first word", "the outlet us", u"the outlet us"},
        {"longer second word", "let user pick", u"let user pick"},
        {"no space", "letus start", u"letus start"},
        {"accented letter before", "\xC3\xA9let us", u"elet us"},
        {"dash before", "\xE2\x80\x94let us go", u"\u2014let's go"},
        {"no let", "We will send it", u"we will send it"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::searchedText(item.text), icu::UnicodeString(item.expected));
    }
    // Keeps the two steps apart: folded() changes letters only, and the "let us" rewriting belongs
    // to searchedText().
    EXPECT_EQ(ActionItemText::folded("Let us start"), "let us start") << "folding alone keeps the words";
}

TEST(ActionItemCleanup, Table) {
    struct Case {
        const char* name;
        std::string sentence;
        std::string expected;
    };
    // Some literals are split in two, as in "\x9F" "e fica", because a hex escape takes in all hex
    // digits that follow; unsplit, the "e" would be read as part of the number.
    const std::vector<Case> cases = {
        {"repeated ellipses", "We need to check this... ...", "We need to check this"},
        {"unicode ellipsis and dashes", "\xE2\x80\x94 we ship it \xE2\x80\xA6", "We ship it"},
        {"white space collapsed", "  a \t b\n\nc  ", "A b c"},
        {"first letter upper-cased with accent", "\xC3\xB3timo plano", "\xC3\x93timo plano"},
        {"accented filler e is stripped", "\xC3\xA9 isso a\xC3\xAD", "Isso a\xC3\xAD"},
        {"filler cut by character after folding",
         // "ß" folds to "ss": the cut must count characters, not units.
         "Bom, stra\xC3\x9F" "e fica aqui", "Stra\xC3\x9F" "e fica aqui"},
        {"filler with full-width letters", "\xEF\xBD\x93\xEF\xBD\x8F, we go", "We go"},
        {"empty", "", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::cleanedSentence(item.sentence), item.expected);
    }
}

// Each filler word is stripped at the start of a sentence, in small and
// capital letters: the cleaning looks at the first letter before it asks
// the filler pattern.
TEST(ActionItemCleanup, EveryFillerWordIsStripped) {
    // The patterns are tried followed by a comma and a space, which must go along with the filler.
    // Since upperAscii leaves accented letters alone, "Então" is also tried as "ENTãO", in mixed
    // case.
    for (const std::string filler :
         {"so", "um", "ummm", "uh", "uhh", "ok", "okay", "well", "and", "but", "yeah", "yes", "right",
          "alright", "all right", "entao", "tipo", "bom", "beleza", "e", "mas", "ai", "ah", "eh", "sim", "ta",
          "certo", "olha", "enfim", "n\u00e9", "ne", "Ent\u00e3o", "\u00c9"}) {
        for (const std::string& written : {filler, upperAscii(filler)}) {
            SCOPED_TRACE(written);
            EXPECT_EQ(ActionItemText::cleanedSentence(written + ", we ship the build"), "We ship the build");
        }
    }
    // The counterpart: "Massive" begins with the filler "mas" but is another word, so a filler
    // must be matched whole.
    EXPECT_EQ(ActionItemText::cleanedSentence("Massive, we ship the build"), "Massive, we ship the build");
}

TEST(ActionItemCleanup, LongSentenceIsCutBackToASpaceAndEllipsis) {
    std::string sentence;
    while (text::characterCount(sentence) < 300) {
        sentence += "word ";
    }
    sentence = sentence.substr(0, 300);
    // The expected length follows from whole words: 56 of them take 224 characters and the 55
    // spaces between them 55, which makes 279, and the ellipsis brings it to 280.
    const std::string cleaned = ActionItemText::cleanedSentence(sentence);
    EXPECT_TRUE(cleaned.ends_with("word\xE2\x80\xA6")) << cleaned;
    EXPECT_LE(text::characterCount(cleaned), 281);
    // 280 characters of "word " end inside a word; the cut goes back to the
    // last space.
    EXPECT_EQ(text::characterCount(cleaned), 280);
}

// With no space anywhere there is no word edge to go back to, so the cut falls at the full 280
// characters and the ellipsis makes 281. Each emoji here is two code points and eight bytes;
// counting either of those would cut far earlier, or through the middle of one.
TEST(ActionItemCleanup, LongSentenceCountsEmojiAsOneCharacter) {
    std::string sentence;
    for (int index = 0; index < 290; ++index) {
        sentence += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // thumbs up with skin tone: one character
    }
    const std::string cleaned = ActionItemText::cleanedSentence(sentence);
    EXPECT_EQ(text::characterCount(cleaned), 281);
    EXPECT_TRUE(cleaned.ends_with("\xE2\x80\xA6"));
}

TEST(ActionItemSentences, SplitsWithUtf16Fractions) {
    // "é" is two bytes in UTF-8 but one UTF-16 unit: a byte-based fraction
    // would put the second sentence later.
    const std::string utterance = "J\xC3\xA1 \xC3\xA9 tarde. Vou mandar amanh\xC3\xA3.";
    const auto sentences = ActionItemText::sentences(utterance);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0].text, "J\xC3\xA1 \xC3\xA9 tarde.");
    EXPECT_DOUBLE_EQ(sentences[0].fraction, 0.0);
    EXPECT_EQ(sentences[1].text, "Vou mandar amanh\xC3\xA3.");
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(utterance);
    // "Já é tarde. " is 12 UTF-16 units and the whole utterance 30, so the second sentence starts
    // at 0.4. Counted in bytes it would be 14 of 33, about 0.42.
    EXPECT_DOUBLE_EQ(sentences[1].fraction, 12.0 / units.length());
}

// Empty input gives no sentence, but blanks alone come back as a single sentence, untrimmed and
// starting at 0. Callers can therefore get a sentence without words in it.
TEST(ActionItemSentences, EmptyAndUnsplittable) {
    EXPECT_TRUE(ActionItemText::sentences("").empty());
    const auto spaces = ActionItemText::sentences("   ");
    ASSERT_EQ(spaces.size(), 1u);
    EXPECT_EQ(spaces[0].text, "   ");
    EXPECT_EQ(spaces[0].fraction, 0);
}

TEST(ActionItemSentences, SplitDoesNotFollowTheUserLocale) {
    const std::string utterance = "Mr. Smith will call. We send the deck.";
    const auto before = ActionItemText::sentences(utterance);
    UErrorCode status = U_ZERO_ERROR;
    // The default locale is shared by the whole process, so it is saved here and put back before
    // the comparison; a German default left behind could affect tests that run later.
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    const auto after = ActionItemText::sentences(utterance);
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(before, after);
}

// The key lets differently written versions of a sentence compare equal: case, accents and width
// are folded, and a run of characters other than letters and digits becomes one space, with none
// left at the ends. "forget: send" becomes "forget send". Text of punctuation alone gives an empty
// key, so unrelated inputs can share that one.
TEST(ActionItemMatchKey, Table) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"apostrophe, colon, accent, case", "Don\xE2\x80\x99t forget: send the CAF\xC3\x89 menu!",
         "don t forget send the cafe menu"},
        {"only punctuation", "!?... --", ""},
        {"digits and other scripts", "Ship v2 \xE4\xB8\xAD\xE6\x96\x87 now", "ship v2 \xE4\xB8\xAD\xE6\x96\x87 now"},
        {"full-width", "\xEF\xBC\xB3\xEF\xBC\xA5\xEF\xBC\xAE\xEF\xBC\xA4 it", "send it"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ActionItemText::normalizedForMatching(item.input), item.expected);
    }
}

// ASCII text takes a shorter way through both rules than other text. For
// every ASCII character, a trailing "…" (no letter, mark or digit) sends
// the key the long way and must not change it; and inside a sentence only
// the white space of the shared character classes is collapsed.
TEST(ActionItemAsciiRules, EveryAsciiCharacterAsTheGeneralRules) {
    // Starts at 0 on purpose: the NUL character must pass through like the rest, which works
    // because the strings carry their length.
    for (int code = 0; code < 0x80; ++code) {
        const std::string c(1, static_cast<char>(code));
        SCOPED_TRACE(code);
        // Puts the character between letters and digits, doubled, and at the end, the places where
        // joining of separators and trimming could differ between the two ways.
        const std::string key = "Ab" + c + "9z" + c + c + "Q" + c;
        EXPECT_EQ(ActionItemText::normalizedForMatching(key), ActionItemText::normalizedForMatching(key + "\u2026"));
        const std::string cleaned = ActionItemText::cleanedSentence("word" + c + c + "next");
        // Two of the character are used so that white space shows it is collapsed to one space,
        // while another character must come through twice, unchanged.
        EXPECT_EQ(cleaned, text::isWhitespace(static_cast<char32_t>(code)) ? "Word next" : "Word" + c + c + "next");
    }
}

// The identifier is "x-" followed by the first 24 hex digits of the text's SHA-256 digest, 26
// characters whatever the input length, the empty string included. Changing the prefix, the hash
// or the cut would give the same text a different identifier.
TEST(ActionItemIdentifier, KnownDigestAndLength) {
    EXPECT_EQ(ActionItemText::extractedItemIdentifier("abc"), "x-ba7816bf8f01cfea414140de");
    EXPECT_EQ(ActionItemText::extractedItemIdentifier("").size(), 26u);
}

// Taking out "foo" and "bar" leaves gaps inside and at the end, which are closed up and trimmed to
// "a b c". The pattern that doesn't compile is passed over without disturbing the others, and in
// matchesAny it counts as no match.
TEST(ActionItemMatchOperations, RemovingMatchesCollapsesSpaces) {
    const std::vector<std::string_view> patterns{R"(\bfoo\b)", R"(\bbar\b)", "(unclosed"};
    const icu::UnicodeString result =
        ActionItemText::removingMatches(patterns, icu::UnicodeString(u"a foo b  bar c foo"));
    EXPECT_EQ(result, icu::UnicodeString(u"a b c"));
    EXPECT_FALSE(ActionItemText::matchesAny(std::vector<std::string_view>{"(unclosed"}, icu::UnicodeString(u"x")));
}

TEST(RegexCacheTest, StoresCompiledPatternsOnceAndNeverABrokenOne) {
    RegexCache cache;
    const icu::RegexPattern* first = cache.regex(R"(\bcase\b)");
    ASSERT_NE(first, nullptr);
    // Compares pointers: the second request has to return the very object compiled first, not an
    // equal one.
    EXPECT_EQ(cache.regex(R"(\bcase\b)"), first);
    // Asked twice so that a failed pattern is seen to give null on the repeat as well; the size of
    // 1 below shows that it left no entry.
    EXPECT_EQ(cache.regex("(broken"), nullptr);
    EXPECT_EQ(cache.regex("(broken"), nullptr);
    EXPECT_EQ(cache.size(), 1u);
    // Compiled case-insensitive.
    EXPECT_TRUE(regexFinds(R"(\bcase\b)", icu::UnicodeString(u"A CASE here")));
}

TEST(RegexCacheTest, ConcurrentSearchesAgree) {
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    // Thread t in round r searches for number (r + t) % 17, so the threads keep meeting on the
    // same 17 patterns at slightly different times. Only "word3" occurs in the text, so a result
    // mixed up between threads would show as a mismatch.
    for (int thread = 0; thread < 8; ++thread) {
        // The thread number is captured by copy, because the loop goes on changing its variable
        // while the threads run. The counter is shared by reference and is atomic for that reason.
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 200; ++round) {
                const std::string pattern = "\\bword" + std::to_string((round + thread) % 17) + "\\b";
                const bool found = regexFinds(pattern, icu::UnicodeString(u"a word3 b"));
                if (found != ((round + thread) % 17 == 3)) {
                    ++mismatches;
                }
            }
        });
    }
    // Joining comes before the count is read, so that no thread is still adding to it, and it is
    // required in any case: destroying a std::thread that is still joinable ends the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace mirvak
