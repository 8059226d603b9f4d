#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/review/ReviewToolbarContext.h"

#include <optional>
#include <utility>
#include <vector>

namespace mirvak {

// The toolbar record of one window, combined from what its review screens
// publish. Publishers are taken in the order they first published (the
// order in which the window placed them); starting from none, each
// present value replaces the combined one and an absent value leaves it,
// so the last publisher with a record wins and one that publishes nothing
// never erases another's. A publisher that goes is withdrawn, and with the
// last one the value falls back to none.
//
// `changed` follows only a change of the combined value by the record's
// equality, so a playing review that republishes on every update does not
// touch the toolbar.
//
// Threading: GUI thread only.
class ReviewToolbarPreference : public QObject {
    Q_OBJECT

public:
    using Value = std::optional<ReviewToolbarContext>;

    explicit ReviewToolbarPreference(QObject* parent = nullptr) : QObject(parent) {}

    // One step of the combination: a present `next` replaces `value`.
    static Value reduce(Value value, Value next);

    const Value& value() const { return value_; }
    void publish(const QObject* publisher, Value value);
    void withdraw(const QObject* publisher);

signals:
    void changed();

private:
    void combine();

    std::vector<std::pair<const QObject*, Value>> published_;
    Value value_;
};

} // namespace mirvak
