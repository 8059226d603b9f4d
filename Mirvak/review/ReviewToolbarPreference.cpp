/*
 * Keeps one value per publisher in the order of their first publishing and folds them into the
 * window's record, announcing only a result that differs.
 */
#include "Mirvak/review/ReviewToolbarPreference.h"

#include <algorithm>

namespace mirvak {

ReviewToolbarPreference::Value ReviewToolbarPreference::reduce(Value value, Value next) {
    return next ? std::move(next) : std::move(value);
}

void ReviewToolbarPreference::publish(const QObject* publisher, Value value) {
    const auto found = std::find_if(published_.begin(), published_.end(),
                                    [publisher](const auto& entry) { return entry.first == publisher; });
    if (found != published_.end()) {
        // Replaced in place, so the publisher keeps its rank: after A and then B have published
        // records, a new one from A still loses to B's.
        found->second = std::move(value);
    } else {
        published_.emplace_back(publisher, std::move(value));
    }
    combine();
}

void ReviewToolbarPreference::withdraw(const QObject* publisher) {
    const auto before = published_.size();
    std::erase_if(published_, [publisher](const auto& entry) { return entry.first == publisher; });
    if (published_.size() != before) {
        combine();
    }
}

void ReviewToolbarPreference::combine() {
    Value combined;
    for (const auto& [publisher, value] : published_) {
        combined = reduce(std::move(combined), value);
    }
    if (combined == value_) {
        return;
    }
    // Stored before the signal, so that a slot reading value() gets the new record.
    value_ = std::move(combined);
    emit changed();
}

} // namespace mirvak
