#include "Mirvak/explore-views/ExploreQuestionsRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>

namespace mirvak {

namespace {

ExploreQuestionsRules::Item itemOf(const ExploreQuestion& question) {
    ExploreQuestionsRules::Item item;
    item.question = &question;
    return item;
}

// Whether some id in `ids` begins with the meeting part of the question's
// id: without one the question's own id (a hash of its text) need not be
// made.
bool mayHold(const std::set<std::string>& ids, const ExploreQuestion& question) {
    const std::string& meeting = question.moment->meetingID;
    std::string prefix;
    prefix.reserve(meeting.size() + 1);
    prefix += meeting;
    prefix += '@';
    const auto next = ids.lower_bound(prefix);
    return next != ids.end() && next->compare(0, prefix.size(), prefix) == 0;
}

bool isResolved(const ExploreQuestionsRules::Item& item, const std::set<std::string>& resolved) {
    if (resolved.empty()) {
        return false;
    }
    if (!item.id.empty()) {
        return resolved.count(item.id) > 0;
    }
    return mayHold(resolved, *item.question) && resolved.count(item.question->id()) > 0;
}

} // namespace

bool ExploreQuestionsRules::hasID(const ExploreQuestion& question, std::string_view id) {
    const ExploreMoment& moment = *question.moment;
    if (id.size() <= moment.meetingID.size() || id.compare(0, moment.meetingID.size(), moment.meetingID) != 0 ||
        id[moment.meetingID.size()] != '@') {
        return false;
    }
    const std::string offset = std::to_string(ExploreMoment::tenths(moment.offset)) + "#";
    if (id.compare(moment.meetingID.size() + 1, offset.size(), offset) != 0) {
        return false;
    }
    return question.id() == id;
}

namespace {

ExploreQuestionsRules::GroupKey keyOf(const ExploreQuestion& question) {
    return {question.moment.get(), question.origin};
}

bool contains(const std::string& field, const std::string& needle) {
    return field.find(needle) != std::string::npos;
}

bool matches(const ExploreQuestionsRules::Item& item, const std::string& needle) {
    return needle.empty() || contains(item.text, needle) || contains(item.title, needle) ||
           (item.speaker && contains(*item.speaker, needle));
}

} // namespace

std::string_view ExploreQuestionsRules::rawValue(Filter filter) {
    switch (filter) {
    case Filter::open:
        return "open";
    case Filter::answered:
        return "answered";
    case Filter::resolved:
        return "resolved";
    case Filter::recurring:
        return "recurring";
    case Filter::all:
        return "all";
    }
    return "open";
}

std::string_view ExploreQuestionsRules::label(Filter filter) {
    switch (filter) {
    case Filter::open:
        return "Open";
    case Filter::answered:
        return "Answered";
    case Filter::resolved:
        return "Resolved";
    case Filter::recurring:
        return "Recurring";
    case Filter::all:
        return "All";
    }
    return "Open";
}

ExploreQuestionsRules::Filter ExploreQuestionsRules::filter(const UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(filterKey);
    for (Filter candidate : filters) {
        if (stored && *stored == rawValue(candidate)) {
            return candidate;
        }
    }
    return Filter::open;
}

bool ExploreQuestionsRules::onlyMine(const UserDefaults& defaults) {
    return defaults.boolean(mineKey).value_or(false);
}

ExploreQuestionsRules::Prepared ExploreQuestionsRules::prepare(const ExploreSnapshot& snapshot) {
    Prepared prepared = arrange(snapshot);
    fold(prepared.questions);
    fold(prepared.groupHeads);
    return prepared;
}

bool ExploreQuestionsRules::fold(std::vector<Item>& items, std::stop_token stop) {
    // A meeting's questions come together and share its title: it is
    // folded once for the run of them.
    const std::string* lastTitle = nullptr;
    std::string foldedTitle;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index % 256 == 0 && stop.stop_requested()) {
            return false;
        }
        Item& item = items[index];
        const ExploreMoment& moment = *item.question->moment;
        item.id = item.question->id();
        item.text = KeywordTrackers::fold(moment.text);
        if (!lastTitle || *lastTitle != moment.meetingTitle) {
            lastTitle = &moment.meetingTitle;
            foldedTitle = KeywordTrackers::fold(moment.meetingTitle);
        }
        item.title = foldedTitle;
        if (moment.speaker) {
            item.speaker = KeywordTrackers::fold(*moment.speaker);
        }
    }
    return true;
}

ExploreQuestionsRules::Prepared ExploreQuestionsRules::arrange(const ExploreSnapshot& snapshot, bool withGroups) {
    Prepared prepared;
    prepared.questions.reserve(snapshot.questions.size());
    for (const ExploreQuestion& question : snapshot.questions) {
        prepared.questions.push_back(itemOf(question));
    }
    if (withGroups) {
        std::size_t grouped = 0;
        for (const auto& group : snapshot.recurringQuestions) {
            grouped += group.size();
        }
        prepared.groupOf.reserve(grouped);
    }
    for (std::size_t index = 0; index < snapshot.recurringQuestions.size(); ++index) {
        const std::vector<ExploreQuestion>& group = snapshot.recurringQuestions[index];
        if (!group.empty()) {
            prepared.groupHeads.push_back(itemOf(group.front()));
        }
        if (!withGroups) {
            continue;
        }
        for (const ExploreQuestion& question : group) {
            prepared.groupOf.emplace(keyOf(question), index);
        }
    }
    return prepared;
}

bool ExploreQuestionsRules::kept(Filter filter, const ExploreQuestion& question, bool resolved) {
    switch (filter) {
    case Filter::open:
        return !question.isAnswered() && !resolved;
    case Filter::answered:
        return question.isAnswered() && !resolved;
    case Filter::resolved:
        return resolved;
    case Filter::recurring:
    case Filter::all:
        return true;
    }
    return true;
}

std::vector<const ExploreQuestion*> ExploreQuestionsRules::visible(const Prepared& prepared, Filter filter,
                                                                   bool onlyMine, std::string_view search,
                                                                   const std::set<std::string>& resolved) {
    const std::string needle = KeywordTrackers::fold(text::trimmed(search));
    const std::vector<Item>& base = filter == Filter::recurring ? prepared.groupHeads : prepared.questions;
    std::vector<const ExploreQuestion*> result;
    for (const Item& item : base) {
        if (result.size() >= rowLimit) {
            break;
        }
        const ExploreQuestion& question = *item.question;
        if (filter != Filter::recurring && !kept(filter, question, isResolved(item, resolved))) {
            continue;
        }
        if (onlyMine && !question.askedByYou()) {
            continue;
        }
        if (!matches(item, needle)) {
            continue;
        }
        result.push_back(&question);
    }
    return result;
}

std::string ExploreQuestionsRules::countsLine(const ExploreSnapshot& snapshot, const std::set<std::string>& resolved,
                                              const std::string& locale) {
    return countsLine(prepare(snapshot), snapshot.recurringQuestions.size(), resolved, locale);
}

std::string ExploreQuestionsRules::countsLine(const Prepared& prepared, std::size_t groups,
                                              const std::set<std::string>& resolved, const std::string& locale) {
    std::int64_t open = 0;
    std::int64_t answered = 0;
    for (const Item& item : prepared.questions) {
        if (item.question->origin != ExploreQuestion::Origin::transcript) {
            continue;
        }
        if (item.question->isAnswered()) {
            ++answered;
        } else if (!isResolved(item, resolved)) {
            ++open;
        }
    }
    return localizedWholeNumber(open, locale) + " open · " + localizedWholeNumber(answered, locale) +
           " answered · " + localizedWholeNumber(static_cast<std::int64_t>(groups), locale) + " recurring";
}

std::string ExploreQuestionsRules::copyList(const std::vector<const ExploreQuestion*>& questions) {
    std::string text;
    const std::size_t count = std::min(questions.size(), copyLimit);
    for (std::size_t index = 0; index < count; ++index) {
        const ExploreMoment& moment = *questions[index]->moment;
        if (index > 0) {
            text += '\n';
        }
        text += "- [ ] " + moment.text + " — " + moment.speaker.value_or("?") + ", " + moment.meetingTitle;
    }
    return text;
}

std::string ExploreQuestionsRules::speakerOrSummary(const ExploreQuestion& question) {
    return question.moment->speaker.value_or("Summary");
}

const std::vector<ExploreQuestion>* ExploreQuestionsRules::group(const ExploreSnapshot& snapshot,
                                                                 const Prepared& prepared, const std::string& id) {
    const ExploreQuestion* question = find(snapshot, id);
    return question ? group(snapshot, prepared, *question) : nullptr;
}

const std::vector<ExploreQuestion>* ExploreQuestionsRules::group(const ExploreSnapshot& snapshot,
                                                                 const Prepared& prepared,
                                                                 const ExploreQuestion& question) {
    const auto found = prepared.groupOf.find(keyOf(question));
    if (found == prepared.groupOf.end() || found->second >= snapshot.recurringQuestions.size()) {
        return nullptr;
    }
    const std::vector<ExploreQuestion>& group = snapshot.recurringQuestions[found->second];
    return group.size() >= 2 ? &group : nullptr;
}

const ExploreQuestion* ExploreQuestionsRules::find(const ExploreSnapshot& snapshot, const std::string& id) {
    for (const ExploreQuestion& question : snapshot.questions) {
        if (ExploreQuestionsRules::hasID(question, id)) {
            return &question;
        }
    }
    return nullptr;
}

std::string ExploreQuestionsRules::actionName(bool resolved) {
    return resolved ? "Reopen Question" : "Resolve Question";
}

std::string ExploreQuestionsRules::toggleTitle(bool resolved) {
    return resolved ? "Reopen" : "Mark Resolved";
}

std::string ExploreQuestionsRules::toggleSymbol(bool resolved) {
    return resolved ? "arrow.uturn.backward" : "checkmark.circle";
}

void ExploreQuestionsRules::toggleResolved(ExploreUserStore& user, ExploreUndo* undo,
                                           const ExploreQuestion& question) {
    const std::string id = question.id();
    const bool resolved = user.state().resolvedQuestions.count(id) > 0;
    user.update(actionName(resolved), undo, [&](ExploreUserState& state) {
        ExploreUserStore::toggle(state, id, &ExploreUserState::resolvedQuestions);
    });
}

} // namespace mirvak
