#include "MirvakCore/explore/TopicTrends.h"

#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace mirvak::TopicTrends {
namespace {

constexpr std::size_t sampleLimit = 8;
constexpr std::size_t relatedLimit = 6;
constexpr std::size_t summaryKeyWords = 3;
constexpr std::int64_t summaryMentions = 3;
constexpr std::int64_t shortestSummaryKey = 3;
constexpr double relatedOverlap = 0.25;
constexpr double newTopicSeconds = 1'209'600;

// The folded words of the names of a meeting's people: those it saw as
// persons, the speakers that name somebody and the attendees that are no
// rooms.
void addPersonWords(const ExploreMeeting& meeting, std::unordered_set<std::string>& words) {
    const auto add = [&](std::string_view name) {
        for (const std::string& word : ExploreLanguage::words(name)) {
            words.insert(word);
        }
    };
    for (const ExploreFeatures::Entity& entity : meeting.features.entities) {
        if (entity.kind == ExploreEntityKind::person) {
            add(entity.text);
        }
    }
    std::unordered_set<std::string_view> speakers;
    for (const ExploreUtterance& utterance : meeting.utterances) {
        if (!utterance.isMine && speakers.insert(utterance.speaker).second &&
            !ExploreCorpusLoader::isPlaceholderSpeaker(utterance.speaker)) {
            add(utterance.speaker);
        }
    }
    for (const CalendarAttendee& attendee : meeting.attendees) {
        if (attendee.name && !PeopleDirectory::isResourceName(KeywordTrackers::fold(*attendee.name))) {
            add(*attendee.name);
        }
    }
}

// The person words of every meeting of the corpus: a topic key is never
// one of them.
std::unordered_set<std::string> personWords(const ExploreCorpus& corpus) {
    std::unordered_set<std::string> words;
    for (const auto& meeting : corpus.meetings()) {
        addPersonWords(*meeting, words);
    }
    return words;
}

// Whether a term's surface in a meeting is the name of one of that
// meeting's people: the key is the lemma ("mile"), the surface what was
// said ("miles"), and in a meeting where Miles is addressed the word is
// his name far more often than a distance.
bool surfaceNamesPerson(std::string_view surface, const std::unordered_set<std::string>& people) {
    const std::vector<std::string> words = ExploreLanguage::words(surface);
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) { return people.contains(word); });
}

bool namesPerson(const std::string& key, const std::unordered_set<std::string>& people) {
    for (std::size_t at = 0; at <= key.size();) {
        const std::size_t space = std::min(key.find(' ', at), key.size());
        if (people.contains(key.substr(at, space - at))) {
            return true;
        }
        at = space + 1;
    }
    return false;
}

std::string summaryKey(std::string_view claim) {
    std::string key;
    std::size_t taken = 0;
    for (const std::string& word : ExploreLanguage::words(claim)) {
        if (StopWords::contains(word)) {
            continue;
        }
        if (taken > 0) {
            key += ' ';
        }
        key += word;
        if (++taken == summaryKeyWords) {
            break;
        }
    }
    return key;
}

// Week offsets of many dates against one current week. Dates of one
// calendar week share an offset, so the week of the last date asked for is
// kept: a corpus in date order asks the calendar once per week.
class WeekOffsets {
public:
    WeekOffsets(Date now, const ZonedCalendar& calendar)
        : calendar_(calendar), current_(MeetingDigestPeriod::week(now, calendar)) {}

    std::optional<std::int64_t> of(Date date) {
        if (!(date < current_.end)) {
            return std::nullopt;
        }
        if (known_ && known_->start <= date && date < known_->end) {
            return knownOffset_;
        }
        const MeetingDigestPeriod week = MeetingDigestPeriod::week(date, calendar_);
        knownOffset_ = weeksAgo(date, current_, calendar_);
        known_ = week;
        return knownOffset_;
    }

private:
    const ZonedCalendar& calendar_;
    MeetingDigestPeriod current_;
    std::optional<MeetingDigestPeriod> known_;
    std::optional<std::int64_t> knownOffset_;
};

// One key while the corpus is read.
struct Accumulator {
    // Mentions per surface, in the order first seen.
    std::vector<std::pair<std::string, std::int64_t>> surfaces;
    // Corpus position of each meeting that mentions the key, with its count.
    std::vector<std::pair<std::size_t, std::int64_t>> meetings;
    std::int64_t mentions = 0;
    std::vector<std::int64_t> weekly;
    std::vector<ExploreMoment> samples;
    bool fromSummary = false;
};

// A key that survived the meeting bounds, before it is made a topic.
struct Ranked {
    const std::string* term = nullptr;
    const Accumulator* accumulator = nullptr;
    double score = 0;
};

std::string titleOf(const std::string& term, const Accumulator& accumulator) {
    const std::pair<std::string, std::int64_t>* best = nullptr;
    for (const auto& surface : accumulator.surfaces) {
        if (!best || surface.second > best->second || (surface.second == best->second && surface.first < best->first)) {
            best = &surface;
        }
    }
    return best ? best->first : term;
}

double scoreOf(const std::string& term, const Accumulator& accumulator, double meetingCount) {
    const double df = static_cast<double>(accumulator.meetings.size());
    double score = 0;
    for (const auto& [meeting, count] : accumulator.meetings) {
        score += (std::log(meetingCount / df) + 0.2) * (std::log(static_cast<double>(count)) + 1.0);
    }
    if (term.find(' ') != std::string::npos) {
        score *= 1.4;
    }
    if (accumulator.fromSummary) {
        score *= 1.5;
    }
    return score;
}

// Drops each single word that a phrase holding it accounts for (80 % of
// its mentions or more).
void dropDominatedWords(std::vector<Ranked>& ranked) {
    std::unordered_map<std::string_view, std::int64_t> phraseMentions;
    for (const Ranked& item : ranked) {
        const std::string_view term = *item.term;
        if (term.find(' ') == std::string_view::npos) {
            continue;
        }
        std::size_t at = 0;
        while (at <= term.size()) {
            const std::size_t space = std::min(term.find(' ', at), term.size());
            std::int64_t& most = phraseMentions[term.substr(at, space - at)];
            most = std::max(most, item.accumulator->mentions);
            at = space + 1;
        }
    }
    std::erase_if(ranked, [&](const Ranked& item) {
        if (item.term->find(' ') != std::string::npos) {
            return false;
        }
        const auto found = phraseMentions.find(*item.term);
        return found != phraseMentions.end() && found->second * 10 >= item.accumulator->mentions * 8;
    });
}

// The meetings of each topic as a set of corpus positions (a meeting id
// stands for the first meeting of that id), one bit each.
std::vector<std::vector<std::uint64_t>> meetingSets(const ExploreCorpus& corpus, const std::vector<Ranked>& ranked) {
    const auto& meetings = corpus.meetings();
    std::vector<std::size_t> firstOfID(meetings.size());
    for (std::size_t position = 0; position < meetings.size(); ++position) {
        const auto found = corpus.index().find(meetings[position]->id);
        firstOfID[position] = found == corpus.index().end() ? position : static_cast<std::size_t>(found->second);
    }
    const std::size_t words = (meetings.size() + 63) / 64;
    std::vector<std::vector<std::uint64_t>> result;
    result.reserve(ranked.size());
    for (const Ranked& item : ranked) {
        std::vector<std::uint64_t> bits(words, 0);
        for (const auto& entry : item.accumulator->meetings) {
            const std::size_t position = firstOfID[entry.first];
            bits[position / 64] |= std::uint64_t{1} << (position % 64);
        }
        result.push_back(std::move(bits));
    }
    return result;
}

double overlapOf(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::int64_t shared = 0;
    std::int64_t either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        shared += std::popcount(a[i] & b[i]);
        either += std::popcount(a[i] | b[i]);
    }
    return either == 0 ? 0.0 : static_cast<double>(shared) / static_cast<double>(either);
}

void addRelated(const ExploreCorpus& corpus, const std::vector<Ranked>& ranked, std::vector<ExploreTopic>& topics) {
    const auto sets = meetingSets(corpus, ranked);
    for (std::size_t t = 0; t < topics.size(); ++t) {
        std::vector<std::pair<double, std::size_t>> alike;
        for (std::size_t u = 0; u < topics.size(); ++u) {
            if (u == t) {
                continue;
            }
            const double overlap = overlapOf(sets[t], sets[u]);
            if (overlap >= relatedOverlap) {
                alike.emplace_back(overlap, u);
            }
        }
        std::stable_sort(alike.begin(), alike.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < alike.size() && i < relatedLimit; ++i) {
            topics[t].related.push_back(topics[alike[i].second].title);
        }
    }
}

ExploreTopic topicOf(const ExploreCorpus& corpus, const Ranked& item, std::int64_t trendWeeks, Date now) {
    const Accumulator& accumulator = *item.accumulator;
    ExploreTopic topic;
    topic.term = *item.term;
    topic.title = titleOf(topic.term, accumulator);
    std::vector<const ExploreMeeting*> meetings;
    meetings.reserve(accumulator.meetings.size());
    for (const auto& entry : accumulator.meetings) {
        meetings.push_back(corpus.meetings()[entry.first].get());
    }
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const ExploreMeeting* a, const ExploreMeeting* b) { return a->startedAt > b->startedAt; });
    topic.meetingIDs.reserve(meetings.size());
    for (const ExploreMeeting* meeting : meetings) {
        topic.meetingIDs.push_back(meeting->id);
    }
    topic.mentions = accumulator.mentions;
    topic.weekly = accumulator.weekly;
    topic.samples = accumulator.samples;
    topic.score = item.score;
    topic.firstSeen = meetings.empty() ? now : meetings.back()->startedAt;
    topic.lastSeen = meetings.empty() ? now : meetings.front()->startedAt;
    for (const ExploreMeeting* meeting : meetings) {
        topic.firstSeen = std::min(topic.firstSeen, meeting->startedAt);
        topic.lastSeen = std::max(topic.lastSeen, meeting->startedAt);
    }
    const auto window = static_cast<std::size_t>(std::min<std::int64_t>(trendWeeks, topic.weekly.size()));
    topic.trend = trend(std::span<const std::int64_t>(topic.weekly).last(window), topic.firstSeen, now);
    topic.fromSummary = accumulator.fromSummary;
    return topic;
}

} // namespace

std::optional<std::int64_t> weeksAgo(Date date, const MeetingDigestPeriod& currentWeek, const ZonedCalendar& calendar) {
    if (!(date < currentWeek.end)) {
        return std::nullopt;
    }
    const MeetingDigestPeriod week = MeetingDigestPeriod::week(date, calendar);
    const auto weeks = calendar.weeksBetween(week.start, currentWeek.start);
    if (!weeks) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(*weeks, 0);
}

std::vector<ExploreTopicMention> mentions(const ExploreMeeting& meeting) {
    std::map<std::string, ExploreTopicMention> byKey;
    for (const auto& [key, term] : meeting.features.terms) {
        ExploreTopicMention& mention = byKey[std::string(key)];
        mention.key = key;
        mention.surface = term.surface;
        mention.count = term.count;
        if (!term.utterances.empty() && term.utterances.front() >= 0 &&
            static_cast<std::size_t>(term.utterances.front()) < meeting.utterances.size()) {
            mention.sample = static_cast<std::size_t>(term.utterances.front());
        }
    }
    if (meeting.summary) {
        for (const SummaryClaim& claim : meeting.summary->topics) {
            std::string key = summaryKey(claim.text);
            if (text::characterCount(key) < shortestSummaryKey) {
                continue;
            }
            auto [found, added] = byKey.try_emplace(key);
            ExploreTopicMention& mention = found->second;
            if (added) {
                mention.key = std::move(key);
                mention.surface = ExploreLanguage::lowercased(claim.text);
            }
            mention.count += summaryMentions;
            mention.fromSummary = true;
        }
    }
    std::vector<ExploreTopicMention> result;
    result.reserve(byKey.size());
    for (auto& entry : byKey) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

ExploreTopic::Trend trend(std::span<const std::int64_t> weekly, Date firstSeen, Date now) {
    if (now.secondsSince1970 - firstSeen.secondsSince1970 < newTopicSeconds) {
        return ExploreTopic::Trend::newTopic;
    }
    const std::size_t n = weekly.size();
    if (n < 6) {
        return ExploreTopic::Trend::steady;
    }
    const auto recent = std::accumulate(weekly.end() - 4, weekly.end(), std::int64_t{0});
    const auto earlier = std::accumulate(weekly.begin(), weekly.end() - 4, std::int64_t{0});
    const double recentAverage = static_cast<double>(recent) / 4.0;
    const double earlierAverage = static_cast<double>(earlier) / static_cast<double>(n - 4);
    if (recent >= 3 && earlierAverage > 0 && 2 * earlierAverage <= recentAverage) {
        return ExploreTopic::Trend::rising;
    }
    if (recentAverage <= earlierAverage / 3 && earlier >= 3) {
        return ExploreTopic::Trend::fading;
    }
    return ExploreTopic::Trend::steady;
}

std::vector<ExploreTopic> build(const ExploreCorpus& corpus, Date now, const ZonedCalendar& calendar,
                                std::int64_t weeks, std::int64_t minimumMeetings, std::int64_t limit) {
    const auto& meetings = corpus.meetings();
    const std::int64_t weekCount = std::max<std::int64_t>(weeks, 0);
    const double meetingCount = static_cast<double>(std::max<std::size_t>(meetings.size(), 1));
    WeekOffsets offsets(now, calendar);

    std::int64_t trendWeeks = weekCount;
    if (!meetings.empty()) {
        const auto oldest = std::min_element(meetings.begin(), meetings.end(), [](const auto& a, const auto& b) {
            return a->startedAt < b->startedAt;
        });
        if (const auto offset = weeksAgo((*oldest)->startedAt, MeetingDigestPeriod::week(now, calendar), calendar)) {
            trendWeeks = std::min(*offset + 1, weekCount);
        }
    }

    std::unordered_map<std::string, Accumulator> accumulators;
    for (std::size_t position = 0; position < meetings.size(); ++position) {
        const ExploreMeeting& meeting = *meetings[position];
        const auto offset = offsets.of(meeting.startedAt);
        const bool hasBucket = offset && *offset < weekCount;
        const auto bucket = hasBucket ? static_cast<std::size_t>(weekCount - 1 - *offset) : 0;
        std::vector<ExploreTopicMention> computed;
        if (!meeting.prepared.topics) {
            computed = mentions(meeting);
        }
        const std::vector<ExploreTopicMention>& keys = meeting.prepared.topics ? *meeting.prepared.topics : computed;
        std::unordered_set<std::string> people;
        addPersonWords(meeting, people);
        for (const ExploreTopicMention& mention : keys) {
            if (!mention.fromSummary && !people.empty() && surfaceNamesPerson(mention.surface, people)) {
                continue;
            }
            auto [found, added] = accumulators.try_emplace(mention.key);
            Accumulator& accumulator = found->second;
            if (added) {
                accumulator.weekly.assign(static_cast<std::size_t>(weekCount), 0);
            }
            accumulator.fromSummary = accumulator.fromSummary || mention.fromSummary;
            auto surface = std::find_if(accumulator.surfaces.begin(), accumulator.surfaces.end(),
                                        [&](const auto& entry) { return entry.first == mention.surface; });
            if (surface == accumulator.surfaces.end()) {
                accumulator.surfaces.emplace_back(mention.surface, mention.count);
            } else {
                surface->second += mention.count;
            }
            accumulator.meetings.emplace_back(position, mention.count);
            accumulator.mentions += mention.count;
            if (hasBucket) {
                accumulator.weekly[bucket] += mention.count;
            }
            if (accumulator.samples.size() < sampleLimit && mention.sample &&
                *mention.sample < meeting.utterances.size()) {
                accumulator.samples.push_back(ExploreMoment::of(meeting, meeting.utterances[*mention.sample]));
            }
        }
    }

    const bool bounded = meetings.size() >= 6;
    const auto maximumMeetings = static_cast<std::int64_t>(std::floor(meetingCount * 0.8));
    const std::unordered_set<std::string> people = personWords(corpus);
    std::vector<Ranked> ranked;
    for (const auto& [term, accumulator] : accumulators) {
        const auto df = static_cast<std::int64_t>(accumulator.meetings.size());
        if (df < minimumMeetings || (bounded && df > maximumMeetings) || namesPerson(term, people)) {
            continue;
        }
        ranked.push_back({&term, &accumulator, scoreOf(term, accumulator, meetingCount)});
    }
    dropDominatedWords(ranked);
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return *a.term < *b.term;
    });
    if (static_cast<std::int64_t>(ranked.size()) > std::max<std::int64_t>(limit, 0)) {
        ranked.resize(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    }

    std::vector<ExploreTopic> topics;
    topics.reserve(ranked.size());
    for (const Ranked& item : ranked) {
        topics.push_back(topicOf(corpus, item, trendWeeks, now));
    }
    addRelated(corpus, ranked, topics);
    return topics;
}

} // namespace mirvak::TopicTrends
