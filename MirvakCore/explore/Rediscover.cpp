#include "MirvakCore/explore/Rediscover.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace mirvak::Rediscover {
namespace {

using Card = ExploreRediscovery::Card;
using Kind = Card::Kind;
using Memory = ExploreRediscovery::Memory;

constexpr double daySeconds = 86'400;
constexpr double expirySeconds = 5'184'000; // 60 days
constexpr double notNowSeconds = 259'200;   // 3 days
constexpr double firstInterval = 3;
constexpr double intervalGrowth = 2.5;
constexpr double longestInterval = 180;
constexpr std::size_t questionsPerMeeting = 2;
constexpr std::size_t upcomingLimit = 20;
constexpr const char* middleDot = " \xC2\xB7 ";

// The local day of a date: its fields and its first moment. Dates of one
// day share them, so the day of the last date asked for is kept: a corpus
// in date order asks the calendar once per day.
class Days {
public:
    explicit Days(const ZonedCalendar& calendar) : calendar_(calendar) {}

    struct Day {
        ZonedCalendar::Fields fields;
        Date start;
    };

    std::optional<Day> of(Date date) {
        if (known_ && knownStart_ <= date && date < knownEnd_) {
            return known_;
        }
        const auto interval = calendar_.dayInterval(date);
        const auto fields = calendar_.fields(date);
        if (!interval || !fields) {
            return std::nullopt;
        }
        knownStart_ = interval->first;
        knownEnd_ = interval->second;
        known_ = Day{*fields, interval->first};
        return known_;
    }

private:
    const ZonedCalendar& calendar_;
    std::optional<Day> known_;
    Date knownStart_;
    Date knownEnd_;
};

std::string monthsAgo(std::int64_t months) {
    return months <= 1 ? "1 month ago" : std::to_string(months) + " months ago";
}

std::optional<std::string> overviewOf(const ExploreMeeting& meeting) {
    if (!meeting.summary) {
        return std::nullopt;
    }
    return meeting.summary->overview.text;
}

std::vector<Memory> onThisDay(const ExploreCorpus& corpus, Date now, const ZonedCalendar& calendar) {
    std::vector<Memory> result;
    Days days(calendar);
    const auto today = days.of(now);
    if (!today) {
        return result;
    }
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        if (!(meeting->startedAt < today->start)) {
            continue;
        }
        const auto day = days.of(meeting->startedAt);
        if (!day || day->fields.day != today->fields.day) {
            continue;
        }
        const auto months = calendar.monthsBetween(day->start, today->start);
        if (!months || *months < 1) {
            continue;
        }
        std::string label;
        if (day->fields.month == today->fields.month && *months % 12 == 0) {
            label = *months == 12 ? "1 year ago" : std::to_string(*months / 12) + " years ago";
        } else {
            label = monthsAgo(*months);
        }
        result.push_back({meeting->id, meeting->displayTitle(), meeting->startedAt, std::move(label),
                          overviewOf(*meeting), std::nullopt});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Memory& a, const Memory& b) { return a.startedAt > b.startedAt; });
    return result;
}

// A card before its review state is applied.
struct Candidate {
    std::string key;
    Kind kind = Kind::moment;
    const ExploreMoment* moment = nullptr;
    // A marked moment's title and note; null for the other kinds.
    const MomentMarker* mark = nullptr;
    Date eligible;
};

class Candidates {
public:
    std::vector<Candidate> list;

    void addMeeting(const ExploreMeeting& meeting) {
        std::optional<std::string> title;
        auto moment = [&](std::string sourceID, double offset, std::string text, std::optional<std::string> speaker,
                          std::optional<double> end) -> const ExploreMoment* {
            if (!title) {
                title = meeting.displayTitle();
            }
            if (end) {
                end = std::max(*end, offset);
            }
            made_.push_back(ExploreMoment{meeting.id, *title, meeting.startedAt, std::move(sourceID), offset,
                                          std::move(text), std::move(speaker), end});
            return &made_.back();
        };
        for (const MomentMarker& mark : meeting.moments) {
            const ExploreUtterance* under = nullptr;
            for (auto it = meeting.utterances.rbegin(); it != meeting.utterances.rend(); ++it) {
                if (it->start <= mark.offset + 1) {
                    under = &*it;
                    break;
                }
            }
            const ExploreMoment* where = under ? moment(under->sourceID, mark.offset, under->text, under->speaker,
                                                        std::max(under->end, mark.offset))
                                               : moment("", mark.offset, mark.note, std::nullopt, std::nullopt);
            list.push_back({"moment:" + meeting.id + "/" + mark.id, Kind::moment, where, &mark,
                            Date{meeting.startedAt.secondsSince1970 + comesBackAfter(Kind::moment)}});
        }
        for (const ActionItem& item : meeting.actionItems) {
            if (item.isDone) {
                continue;
            }
            const ExploreMoment* where = moment(item.sourceID.value_or(""), item.offset.value_or(0), item.text,
                                                item.effectiveOwner(), std::nullopt);
            list.push_back({"action:" + meeting.id + "/" + item.id, Kind::action, where, nullptr,
                            Date{meeting.startedAt.secondsSince1970 + comesBackAfter(Kind::action)}});
        }
    }

    void addQuestions(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions) {
        struct Group {
            std::int64_t position = 0; // the meeting's in the corpus; unknown meetings after
            std::vector<const ExploreQuestion*> questions;
        };
        std::vector<Group> groups;
        std::unordered_map<std::string_view, std::size_t> groupOf;
        const auto unknown = static_cast<std::int64_t>(corpus.meetings().size());
        // The ledger lists a meeting's questions together: a run of one
        // meeting looks its group up once.
        std::string_view lastID;
        std::size_t lastGroup = 0;
        for (const ExploreQuestion& question : questions) {
            if (question.isAnswered() || !(question.askedByYou() || question.origin == ExploreQuestion::Origin::summary ||
                                           question.form == ExploreQuestion::Form::open)) {
                continue;
            }
            const std::string_view meetingID = question.moment.meetingID;
            if (groups.empty() || meetingID != lastID) {
                auto [found, added] = groupOf.try_emplace(meetingID, groups.size());
                if (added) {
                    const auto position = corpus.index().find(question.moment.meetingID);
                    groups.push_back({position == corpus.index().end() ? unknown : position->second, {}});
                }
                lastID = meetingID;
                lastGroup = found->second;
            }
            groups[lastGroup].questions.push_back(&question);
        }
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Group& a, const Group& b) { return a.position < b.position; });
        for (Group& group : groups) {
            std::stable_partition(group.questions.begin(), group.questions.end(),
                                  [](const ExploreQuestion* question) { return question->askedByYou(); });
            for (std::size_t i = 0; i < group.questions.size() && i < questionsPerMeeting; ++i) {
                const ExploreQuestion& question = *group.questions[i];
                list.push_back({"question:" + question.id(), Kind::question, &question.moment, nullptr,
                                Date{question.moment.meetingStartedAt.secondsSince1970 +
                                     comesBackAfter(Kind::question)}});
            }
        }
    }

    void addDecisions(const std::vector<ExploreDecision>& decisions) {
        for (const ExploreDecision& decision : decisions) {
            if (decision.confidence == ExploreDecision::Confidence::possible || !headsOwnThread(decision)) {
                continue;
            }
            list.push_back({"decision:" + decision.id(), Kind::decision, &decision.moment, nullptr,
                            Date{decision.moment.meetingStartedAt.secondsSince1970 + comesBackAfter(Kind::decision)}});
        }
    }

private:
    // Whether the thread id is the decision's own moment id. A moment id
    // begins with its meeting id and "@": most decisions that joined the
    // thread of another meeting fail on that before any id is made.
    static bool headsOwnThread(const ExploreDecision& decision) {
        const std::string& thread = decision.threadID;
        const std::string& meetingID = decision.moment.meetingID;
        if (thread.size() <= meetingID.size() || thread.compare(0, meetingID.size(), meetingID) != 0 ||
            thread[meetingID.size()] != '@') {
            return false;
        }
        return thread == decision.moment.id();
    }

    std::deque<ExploreMoment> made_;
};

// A candidate that made it onto the board, with its state applied.
struct Placed {
    std::size_t candidate = 0;
    Date due;
    std::int64_t reviews = 0;
};

bool soonerFirst(const Placed& a, const Placed& b) {
    if (a.due != b.due) {
        return a.due < b.due;
    }
    return a.candidate < b.candidate; // equal dues keep candidate order
}

Card cardOf(const Candidate& candidate, const Placed& placed) {
    Card card;
    card.key = candidate.key;
    card.kind = candidate.kind;
    card.moment = *candidate.moment;
    if (candidate.mark) {
        card.title = candidate.mark->title;
        card.note = candidate.mark->note;
    }
    card.due = placed.due;
    card.reviews = placed.reviews;
    return card;
}

// Today's review order: the due cards of each kind soonest first, taken
// in turns from the kinds by priority, decisions before action items.
std::vector<Placed> interleaved(const std::vector<Candidate>& candidates, const std::vector<Placed>& due) {
    constexpr std::array<Kind, 4> order{Kind::moment, Kind::decision, Kind::action, Kind::question};
    std::array<std::vector<Placed>, 4> groups;
    for (const Placed& placed : due) {
        const Kind kind = candidates[placed.candidate].kind;
        const auto slot = static_cast<std::size_t>(std::find(order.begin(), order.end(), kind) - order.begin());
        groups[slot].push_back(placed);
    }
    std::size_t longest = 0;
    for (auto& group : groups) {
        std::sort(group.begin(), group.end(), soonerFirst);
        longest = std::max(longest, group.size());
    }
    std::vector<Placed> result;
    result.reserve(due.size());
    for (std::size_t k = 0; k < longest; ++k) {
        for (const auto& group : groups) {
            if (k < group.size()) {
                result.push_back(group[k]);
            }
        }
    }
    return result;
}

// Decisions and questions of one meeting id.
struct Counts {
    std::int64_t decisions = 0;
    std::int64_t questions = 0;
};

// The counts of the meeting of the last id asked for, kept for the next.
class Run {
public:
    explicit Run(std::unordered_map<std::string_view, Counts>& counts) : counts_(counts) {}
    Counts* of(const std::string& meetingID) {
        if (!asked_ || meetingID != id_) {
            const auto found = counts_.find(meetingID);
            slot_ = found == counts_.end() ? nullptr : &found->second;
            id_ = meetingID;
            asked_ = true;
        }
        return slot_;
    }

private:
    std::unordered_map<std::string_view, Counts>& counts_;
    std::string_view id_;
    Counts* slot_ = nullptr;
    bool asked_ = false;
};

std::optional<Memory> spotlight(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions,
                                const std::vector<ExploreDecision>& decisions, Date now,
                                const ZonedCalendar& calendar) {
    const Date cutoff = calendar.addingMonths(now, -1).value_or(now);
    std::vector<const ExploreMeeting*> eligible;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        if (meeting->startedAt < cutoff && meeting->isTranscribed()) {
            eligible.push_back(meeting.get());
        }
    }
    if (eligible.empty()) {
        return std::nullopt;
    }
    std::stable_sort(eligible.begin(), eligible.end(),
                     [](const ExploreMeeting* a, const ExploreMeeting* b) { return a->id < b->id; });

    // Decisions and questions per meeting id. Both lists come grouped by
    // meeting, so a run of one meeting looks its counts up once.
    std::unordered_map<std::string_view, Counts> counts;
    for (const ExploreMeeting* meeting : eligible) {
        counts.try_emplace(meeting->id);
    }
    Run decisionRun(counts);
    for (const ExploreDecision& decision : decisions) {
        if (decision.confidence == ExploreDecision::Confidence::possible) {
            continue;
        }
        if (Counts* slot = decisionRun.of(decision.moment.meetingID)) {
            ++slot->decisions;
        }
    }
    Run questionRun(counts);
    for (const ExploreQuestion& question : questions) {
        if (Counts* slot = questionRun.of(question.moment.meetingID)) {
            ++slot->questions;
        }
    }

    std::vector<double> weights;
    weights.reserve(eligible.size());
    double total = 0;
    for (const ExploreMeeting* meeting : eligible) {
        const Counts& found = counts.at(meeting->id);
        const double weight = 3.0 * static_cast<double>(meeting->moments.size()) + 1.0 +
                              2.0 * static_cast<double>(found.decisions) +
                              0.3 * static_cast<double>(std::min<std::int64_t>(found.questions, 10)) +
                              std::log(1.0 + meeting->duration / 600.0);
        weights.push_back(weight);
        total += weight;
    }
    const std::int64_t day = calendar.julianDay(now).value_or(0);
    std::uint64_t x = static_cast<std::uint64_t>(day) * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 31;
    const double target = static_cast<double>(x % 10'000) / 10'000.0 * total;
    std::size_t picked = 0;
    double running = 0;
    for (std::size_t i = 0; i < eligible.size(); ++i) {
        running += weights[i];
        if (target <= running) {
            picked = i;
            break;
        }
    }
    const ExploreMeeting& meeting = *eligible[picked];
    const Counts& found = counts.at(meeting.id);

    std::vector<std::string> parts;
    if (!meeting.moments.empty()) {
        parts.push_back(std::to_string(meeting.moments.size()) + " marked moments");
    }
    if (found.decisions > 0) {
        parts.push_back(found.decisions == 1 ? "1 decision" : std::to_string(found.decisions) + " decisions");
    }
    if (found.questions > 0) {
        parts.push_back(found.questions == 1 ? "1 question" : std::to_string(found.questions) + " questions");
    }
    std::optional<std::string> highlights;
    for (const std::string& part : parts) {
        highlights = highlights ? *highlights + middleDot + part : part;
    }

    const std::int64_t months = calendar.monthsBetween(meeting.startedAt, now).value_or(1);
    std::string label;
    if (months < 12) {
        label = monthsAgo(months);
    } else if (months < 24) {
        label = "1 year ago";
    } else {
        label = std::to_string(months / 12) + " years ago";
    }
    return Memory{meeting.id, meeting.displayTitle(), meeting.startedAt, std::move(label), overviewOf(meeting),
                  std::move(highlights)};
}

} // namespace

ExploreRediscovery build(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions,
                         const std::vector<ExploreDecision>& decisions,
                         const std::map<std::string, ExploreReviewState>& state, Date now,
                         const ZonedCalendar& calendar, std::int64_t limit) {
    ExploreRediscovery result;
    result.onThisDay = onThisDay(corpus, now, calendar);

    Candidates candidates;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        candidates.addMeeting(*meeting);
    }
    candidates.addQuestions(corpus, questions);
    candidates.addDecisions(decisions);

    std::vector<Placed> due;
    std::vector<Placed> waiting;
    for (std::size_t i = 0; i < candidates.list.size(); ++i) {
        const Candidate& candidate = candidates.list[i];
        const auto stored = state.find(candidate.key);
        const ExploreReviewState* found = stored == state.end() ? nullptr : &stored->second;
        if (found && found->retired) {
            continue;
        }
        if (!found && candidate.kind != Kind::moment &&
            now.secondsSince1970 - candidate.eligible.secondsSince1970 > expirySeconds) {
            continue;
        }
        const Placed placed{i, found ? found->due : candidate.eligible, found ? found->reviews : 0};
        (placed.due <= now ? due : waiting).push_back(placed);
    }

    const std::vector<Placed> review = interleaved(candidates.list, due);
    const auto sessionSize = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, review.size()));
    for (std::size_t i = 0; i < sessionSize; ++i) {
        result.session.push_back(cardOf(candidates.list[review[i].candidate], review[i]));
    }
    result.backlog = static_cast<std::int64_t>(review.size() - sessionSize);

    const std::size_t upcomingSize = std::min(waiting.size(), upcomingLimit);
    std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(upcomingSize), waiting.end(),
                      soonerFirst);
    for (std::size_t i = 0; i < upcomingSize; ++i) {
        result.upcoming.push_back(cardOf(candidates.list[waiting[i].candidate], waiting[i]));
    }

    result.spotlight = spotlight(corpus, questions, decisions, now, calendar);
    return result;
}

ExploreReviewState review(const ExploreRediscovery::Card& card, Outcome outcome,
                          const std::optional<ExploreReviewState>& previous, Date now) {
    const double interval = previous ? previous->interval : firstInterval;
    switch (outcome) {
    case Outcome::stillRelevant:
        return {std::min(interval * intervalGrowth, longestInterval),
                Date{now.secondsSince1970 + interval * daySeconds}, false, card.reviews + 1};
    case Outcome::resolved:
        return {interval, now, true, card.reviews + 1};
    case Outcome::notNow:
        return {interval, Date{now.secondsSince1970 + notNowSeconds}, false, card.reviews};
    }
    return {interval, now, false, card.reviews};
}

} // namespace mirvak::Rediscover
