/*
 * Turns a model's JSON answer into a stored summary whose claims are all backed by quotes from the
 * evidence, and later tests a stored summary again. Generation runs from input checks through
 * decoding and structure checks to the claim rules, and stops at the first refusal by throwing.
 * Validation goes the other way: it traces stored citations back to evidence ids, rebuilds the
 * answer as JSON and sends it through generation again, so one set of rules serves both. The JSON
 * functions at the end must therefore agree with each other on key names.
 */
#include "MirvakCore/llm/SummaryDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/TextValidators.h"
#include "MirvakCore/llm/SummaryMatchingForm.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace mirvak {

namespace {

// Weekdays (English and Portuguese, spelled as here) and numbers with
// optional "." or "," groups. A number glued to letters (Q4, 3rd) has no
// word boundary and is not tested.
constexpr std::string_view datesAndNumbers =
    R"((?i)\b(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday|segunda-feira|terça-feira|quarta-feira|quinta-feira|sexta-feira|sábado|domingo|[0-9]+(?:[.,][0-9]+)*)\b)";

[[noreturn]] void refuse(const char* message) {
    throw CatalogError::invalid(message);
}

// The limit counts characters, not bytes, so an id of accented letters may take more than 128
// bytes.
bool validRevisionID(const std::string& id) {
    return !id.empty() && text::characterCount(id) <= SummaryDocument::maximumIDCharacters &&
           !containsNonIdentifierCharacter(id);
}

// Fills `index` while it checks. The index holds pointers into `evidence`, so that vector must
// outlive it and must not be changed while the index is in use.
void checkInputs(const std::string& id, const std::string& data, const std::vector<SummaryEvidence>& evidence,
                 SummaryDocument::EvidenceIndex& index) {
    if (!validRevisionID(id) || data.size() > SummaryDocument::maximumAnswerBytes || evidence.empty()) {
        refuse("Invalid summary inputs");
    }
    index.reserve(evidence.size());
    for (const SummaryEvidence& item : evidence) {
        // emplace keeps the first item and reports false for a repeated id. Refusing here means
        // that an id cited by the model can stand for one item only.
        if (!index.emplace(item.id, &item).second) {
            refuse("Invalid summary inputs");
        }
    }
}

// Looks at sizes only, before any claim is verified, so an oversized list is refused without the
// cost of matching its quotes. The overview is a single claim and is left to verifiedClaim.
void checkStructure(const SummaryDocument::Generated& generated) {
    const std::int64_t titleCharacters = text::characterCount(generated.title);
    if (titleCharacters == 0 || titleCharacters > SummaryDocument::maximumTitleCharacters) {
        refuse("Invalid summary structure");
    }
    for (const auto* list : {&generated.topics, &generated.decisions, &generated.actions, &generated.questions}) {
        if (list->size() > SummaryDocument::maximumClaimsPerList) {
            refuse("Invalid summary structure");
        }
    }
}

// Finds the weekdays and numbers in the claim and requires the matching form of each to occur in
// the matching form of the joined quotes. For "Pay 1,250.75 by Friday" the pattern yields
// "1,250.75" as one number and "Friday"; if either is not found in the quotes, the claim is
// refused.
void checkDatesAndNumbers(const std::string& claimText, const std::string& quotedEvidence) {
    // ICU takes a 32-bit length. Within `generate` the whole answer is capped at 2,000,000 bytes,
    // so the cast cannot overflow there.
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(claimText.data(), static_cast<int32_t>(claimText.size())));
    const std::vector<RegexMatch> matches = allRegexMatches(datesAndNumbers, unicode);
    if (matches.empty()) {
        return;
    }
    // Computed once, after the early return, because every match is compared with the same quotes.
    const std::string quoted = summaryMatchingForm(quotedEvidence);
    for (const RegexMatch& match : matches) {
        // ICU matches start and end on code points; a match that would
        // split a surrogate pair could not be mapped back to the text.
        if (U16_IS_TRAIL(unicode.charAt(match.start)) ||
            (match.end < unicode.length() && U16_IS_TRAIL(unicode.charAt(match.end)))) {
            continue;
        }
        // toUTF8String appends to its target, so each match needs a fresh string; one shared
        // across matches would collect them all.
        std::string found;
        unicode.tempSubStringBetween(match.start, match.end).toUTF8String(found);
        if (quoted.find(summaryMatchingForm(found)) == std::string::npos) {
            refuse("Summary states a date or number absent from its cited evidence");
        }
    }
}

// An absent detail passes. A present but empty one is refused by its own test, without relying on
// how summaryTextOccurs treats an empty string.
void checkQuotedDetail(const std::optional<std::string>& detail, const std::string& quotedEvidence) {
    if (detail && (detail->empty() || !summaryTextOccurs(*detail, quotedEvidence))) {
        refuse("Summary invented an owner or deadline absent from its quoted evidence");
    }
}

// Keeps the answer's order. The first refused claim throws and ends the whole list, so no partly
// verified list is returned.
std::vector<SummaryClaim> verifiedList(const std::vector<SummaryDocument::Generated::Claim>& claims,
                                       const SummaryDocument::EvidenceIndex& index) {
    std::vector<SummaryClaim> verified;
    verified.reserve(claims.size());
    for (const auto& claim : claims) {
        verified.push_back(SummaryDocument::verifiedClaim(claim, index));
    }
    return verified;
}

// The counterpart of verifiedList for `validate`: stored claims go back to the form the model
// answered in, in the same order.
std::vector<SummaryDocument::Generated::Claim> tracedList(const std::vector<SummaryClaim>& claims,
                                                          const std::vector<SummaryEvidence>& evidence) {
    std::vector<SummaryDocument::Generated::Claim> traced;
    traced.reserve(claims.size());
    for (const SummaryClaim& claim : claims) {
        traced.push_back(SummaryDocument::tracedClaim(claim, evidence));
    }
    return traced;
}

// The set sorts the revision ids and drops repeats, and the comparison with the stored list is
// exact. Revisions "b" and "a" match a stored list of "a", "b", but not one of "b", "a".
void checkProvenance(const SummaryDocument& document, const std::vector<TranscriptDocument>& transcripts) {
    std::set<std::string> ids;
    bool sameMeeting = true;
    for (const TranscriptDocument& transcript : transcripts) {
        ids.insert(transcript.id);
        sameMeeting = sameMeeting && transcript.meetingID == document.meetingID;
    }
    const std::vector<std::string> sortedIDs(ids.begin(), ids.end());
    if (document.schemaVersion != 1 || !std::isfinite(document.createdAt.secondsSince1970) ||
        document.promptVersion.empty() || !sameMeeting || sortedIDs != document.transcriptIDs) {
        refuse("Summary provenance does not match its transcript inputs");
    }
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
nlohmann::json claimsJSON(const std::vector<SummaryClaim>& claims) {
    nlohmann::json list = nlohmann::json::array();
    for (const SummaryClaim& claim : claims) {
        list.push_back(claim);
    }
    return list;
}

nlohmann::json generatedClaimsJSON(const std::vector<SummaryDocument::Generated::Claim>& claims) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& claim : claims) {
        list.push_back(claim);
    }
    return list;
}

} // namespace

// Only the presence of a profile id counts: "p7" gives "speaker:p7", and an empty but present id
// still gives "speaker:".
std::string SummaryDocument::summarySourceID() const {
    return speakerProfileID ? "speaker:" + *speakerProfileID : "all-transcripts";
}

// Checks the claim's size and text first, then each citation, and last the details that need all
// quotes together. Trimming serves the blank test only; the text and quotes are stored untrimmed.
SummaryClaim SummaryDocument::verifiedClaim(const Generated::Claim& claim, const EvidenceIndex& evidence) {
    if (text::trimmed(claim.text).empty() || text::characterCount(claim.text) > maximumClaimCharacters ||
        claim.evidence.empty() || claim.evidence.size() > maximumCitationsPerClaim) {
        refuse("A summary claim is missing supporting evidence");
    }
    SummaryClaim verified;
    verified.evidence.reserve(claim.evidence.size());
    std::string quotedEvidence;
    for (const Generated::Claim::Citation& citation : claim.evidence) {
        const auto found = evidence.find(citation.id);
        // The unknown-id test must come first, because the last test dereferences `found`.
        if (found == evidence.end() || text::trimmed(citation.quote).empty() ||
            !summaryTextOccurs(citation.quote, found->second->text)) {
            refuse("Summary contains an unknown citation or unsupported evidence quote");
        }
        const SummaryEvidence& item = *found->second;
        // The model supplies only an id and a quote. Revision, source, utterance and times are
        // copied from the evidence item, which is what lets tracedClaim compare them exactly
        // later.
        verified.evidence.push_back(SummaryCitation{
            .transcriptID = item.transcriptID,
            .sourceID = item.sourceID,
            .utteranceID = item.utteranceID,
            .start = item.start,
            .end = item.end,
            .quote = citation.quote,
        });
        // The citation is already stored at this point, so a size above one means an earlier quote
        // exists. The space keeps neighbours apart: "room 1" and "2 chairs" join as "room 1 2
        // chairs", not "room 12 chairs".
        if (verified.evidence.size() > 1) {
            quotedEvidence += ' ';
        }
        quotedEvidence += citation.quote;
    }
    // These checks see the quotes alone, not the full utterances. A date spoken in a cited
    // utterance but left out of the quote does not support the claim, while any one of the claim's
    // quotes may supply it.
    checkDatesAndNumbers(claim.text, quotedEvidence);
    checkQuotedDetail(claim.owner, quotedEvidence);
    checkQuotedDetail(claim.deadline, quotedEvidence);
    verified.text = claim.text;
    verified.owner = claim.owner;
    verified.deadline = claim.deadline;
    return verified;
}

// Undoes verifiedClaim by replacing each stored span with the id its utterance has in the given
// list. A passage first cited as "e5" may now be "e7"; the revision and utterance ids find it all
// the same.
SummaryDocument::Generated::Claim SummaryDocument::tracedClaim(const SummaryClaim& claim,
                                                               const std::vector<SummaryEvidence>& evidence) {
    Generated::Claim traced;
    traced.text = claim.text;
    traced.owner = claim.owner;
    traced.deadline = claim.deadline;
    traced.evidence.reserve(claim.evidence.size());
    for (const SummaryCitation& citation : claim.evidence) {
        const auto item = std::find_if(evidence.begin(), evidence.end(), [&](const SummaryEvidence& candidate) {
            return candidate.transcriptID == citation.transcriptID && candidate.utteranceID == citation.utteranceID;
        });
        // The end test guards the dereferences after it. Times are compared without tolerance
        // because they were copied unchanged, so a moved utterance counts as a different span.
        if (item == evidence.end() || item->sourceID != citation.sourceID || item->start != citation.start ||
            item->end != citation.end) {
            refuse("Saved summary citation does not match its original span");
        }
        traced.evidence.push_back({.id = item->id, .quote = citation.quote});
    }
    return traced;
}

SummaryDocument SummaryDocument::generate(const std::string& id, const std::string& data,
                                          const std::vector<SummaryEvidence>& evidence, const std::string& meetingID,
                                          const std::string& model, const std::string& modelFingerprint,
                                          const std::string& inputFingerprint) {
    EvidenceIndex index;
    // Runs before parsing, so an answer over the byte limit never reaches the JSON parser.
    checkInputs(id, data, evidence, index);
    const Generated generated = json::decode<Generated>(json::parse(data));
    checkStructure(generated);

    SummaryDocument document;
    document.createdAt = Date::now();
    std::set<std::string> transcriptIDs;
    for (const SummaryEvidence& item : evidence) {
        // Collects the revisions of all evidence, cited or not, sorted and without repeats: items
        // from "b", "a", "b" give "a", "b". checkProvenance expects exactly this form.
        transcriptIDs.insert(item.transcriptID);
    }
    // The order decides which refusal is reported when several claims break a rule: the overview
    // comes first, then the lists as they stand here.
    document.overview = verifiedClaim(generated.overview, index);
    document.topics = verifiedList(generated.topics, index);
    document.decisions = verifiedList(generated.decisions, index);
    document.actions = verifiedList(generated.actions, index);
    document.questions = verifiedList(generated.questions, index);

    document.schemaVersion = 1;
    document.id = id;
    document.meetingID = meetingID;
    document.model = model;
    document.modelFingerprint = modelFingerprint;
    document.inputFingerprint = inputFingerprint;
    // Records the prompt version in use now. checkProvenance only asks that a saved one is not
    // empty, so a change of version alone does not invalidate older summaries.
    document.promptVersion = std::string(SummaryPrompt::version);
    document.transcriptIDs.assign(transcriptIDs.begin(), transcriptIDs.end());
    document.title = generated.title;
    return document;
}

void SummaryDocument::validate(const std::vector<TranscriptDocument>& transcripts) const {
    // `generate` knows nothing of speaker profiles, so the scope has to be checked here.
    if (speakerProfileID) {
        SpeakerReview::validateScope(*speakerProfileID, transcripts);
    }
    // Refuses mixed meetings and repeated revisions with its own message, before the provenance
    // check is reached.
    const std::vector<SummaryEvidence> evidence = SummaryEvidence::transcripts(transcripts);
    checkProvenance(*this, transcripts);

    // Starts from the saved claims and gives them the ids of the current evidence, since
    // `generate` looks citations up by id.
    Generated traced;
    traced.title = title;
    traced.overview = tracedClaim(overview, evidence);
    traced.topics = tracedList(topics, evidence);
    traced.decisions = tracedList(decisions, evidence);
    traced.actions = tracedList(actions, evidence);
    traced.questions = tracedList(questions, evidence);
    nlohmann::json answer;
    to_json(answer, traced);
    // Called for its exceptions only. Going through JSON text applies the byte limit, decoding and
    // structure checks as well as the claim rules. The quotes are searched in the current texts,
    // so a correction that removes a quoted passage makes the summary fail.
    generate(id, json::compact(answer), evidence, meetingID, model, modelFingerprint, inputFingerprint);
}

SummaryDocument::Generated::Claim::Citation SummaryDocument::Generated::Claim::Citation::fromJSON(
    const nlohmann::json& value) {
    json::expectObject(value);
    return Citation{
        .id = json::required<std::string>(value, "id"),
        .quote = json::required<std::string>(value, "quote"),
    };
}

// An owner of "" is read as present and refused later by checkQuotedDetail; only a missing or null
// one skips that check.
SummaryDocument::Generated::Claim SummaryDocument::Generated::Claim::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    Claim claim;
    claim.text = json::required<std::string>(value, "text");
    claim.evidence = json::required<std::vector<Citation>>(value, "evidence");
    claim.owner = json::optional<std::string>(value, "owner");
    claim.deadline = json::optional<std::string>(value, "deadline");
    return claim;
}

// A topic without content must still arrive as an empty list; a missing key is an error.
SummaryDocument::Generated SummaryDocument::Generated::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    Generated generated;
    generated.title = json::required<std::string>(value, "title");
    generated.overview = json::required<Claim>(value, "overview");
    generated.topics = json::required<std::vector<Claim>>(value, "topics");
    generated.decisions = json::required<std::vector<Claim>>(value, "decisions");
    generated.actions = json::required<std::vector<Claim>>(value, "actions");
    generated.questions = json::required<std::vector<Claim>>(value, "questions");
    return generated;
}

// Reading succeeds even for a summary that no longer fits its transcripts; callers learn that from
// `validate`.
SummaryDocument SummaryDocument::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SummaryDocument document;
    document.schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
    document.id = json::required<std::string>(value, "id");
    document.meetingID = json::required<std::string>(value, "meetingID");
    document.createdAt = json::requiredDate(value, "createdAt");
    document.model = json::required<std::string>(value, "model");
    document.modelFingerprint = json::required<std::string>(value, "modelFingerprint");
    document.inputFingerprint = json::required<std::string>(value, "inputFingerprint");
    document.promptVersion = json::required<std::string>(value, "promptVersion");
    document.transcriptIDs = json::required<std::vector<std::string>>(value, "transcriptIDs");
    document.title = json::required<std::string>(value, "title");
    document.overview = json::required<SummaryClaim>(value, "overview");
    document.topics = json::required<std::vector<SummaryClaim>>(value, "topics");
    document.decisions = json::required<std::vector<SummaryClaim>>(value, "decisions");
    document.actions = json::required<std::vector<SummaryClaim>>(value, "actions");
    document.questions = json::required<std::vector<SummaryClaim>>(value, "questions");
    document.speakerProfileID = json::optional<std::string>(value, "speakerProfileID");
    return document;
}

void to_json(nlohmann::json& value, const SummaryDocument& document) {
    value = nlohmann::json::object();
    value["schemaVersion"] = document.schemaVersion;
    value["id"] = document.id;
    value["meetingID"] = document.meetingID;
    value["createdAt"] = json::iso8601(document.createdAt);
    value["model"] = document.model;
    value["modelFingerprint"] = document.modelFingerprint;
    value["inputFingerprint"] = document.inputFingerprint;
    value["promptVersion"] = document.promptVersion;
    value["transcriptIDs"] = document.transcriptIDs;
    value["title"] = document.title;
    value["overview"] = document.overview;
    value["topics"] = claimsJSON(document.topics);
    value["decisions"] = claimsJSON(document.decisions);
    value["actions"] = claimsJSON(document.actions);
    value["questions"] = claimsJSON(document.questions);
    // Left out when absent, so that a summary of the whole meeting still reports "all-transcripts"
    // after reading back.
    json::setOptional(value, "speakerProfileID", document.speakerProfileID);
}

// Feeds the rebuilt answer to `generate` inside `validate`, so its keys must be those
// Generated::fromJSON requires.
void to_json(nlohmann::json& value, const SummaryDocument::Generated& generated) {
    value = nlohmann::json::object();
    value["title"] = generated.title;
    value["overview"] = generated.overview;
    value["topics"] = generatedClaimsJSON(generated.topics);
    value["decisions"] = generatedClaimsJSON(generated.decisions);
    value["actions"] = generatedClaimsJSON(generated.actions);
    value["questions"] = generatedClaimsJSON(generated.questions);
}

// Citations here carry evidence ids, unlike the stored SummaryClaim, whose citations carry spans.
void to_json(nlohmann::json& value, const SummaryDocument::Generated::Claim& claim) {
    value = nlohmann::json::object();
    value["text"] = claim.text;
    nlohmann::json evidence = nlohmann::json::array();
    for (const auto& citation : claim.evidence) {
        evidence.push_back(citation);
    }
    value["evidence"] = std::move(evidence);
    json::setOptional(value, "owner", claim.owner);
    json::setOptional(value, "deadline", claim.deadline);
}

void to_json(nlohmann::json& value, const SummaryDocument::Generated::Claim::Citation& citation) {
    value = nlohmann::json::object();
    value["id"] = citation.id;
    value["quote"] = citation.quote;
}

} // namespace mirvak
