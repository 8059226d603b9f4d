#pragma once

#include "MirvakCore/artifacts/ActionItemPriority.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

namespace mirvak {

// One user edit of a meeting's action items. `kind` says which fields
// count:
// - setDone: id, done
// - editText: id, text
// - setDueDate: id, dueDate (none clears)
// - setOwner: id, owner (none clears the assigned owner)
// - setPriority: id, priority
// - setNotes: id, text (the notes)
// - dismiss: id
// - add: text, offset, sourceID
struct ActionItemChange {
    enum class Kind {
        setDone,
        editText,
        setDueDate,
        setOwner,
        setPriority,
        setNotes,
        dismiss,
        add,
    };

    Kind kind = Kind::setDone;
    std::string id;
    bool done = false;
    std::string text;
    std::optional<Date> dueDate;
    std::optional<std::string> owner;
    ActionItemPriority priority = ActionItemPriority::normal;
    std::optional<double> offset;
    std::optional<std::string> sourceID;

    bool operator==(const ActionItemChange&) const = default;

    static ActionItemChange setDone(std::string id, bool done);
    static ActionItemChange editText(std::string id, std::string text);
    static ActionItemChange setDueDate(std::string id, std::optional<Date> date);
    static ActionItemChange setOwner(std::string id, std::optional<std::string> owner);
    static ActionItemChange setPriority(std::string id, ActionItemPriority priority);
    static ActionItemChange setNotes(std::string id, std::string notes);
    static ActionItemChange dismiss(std::string id);
    static ActionItemChange add(std::string text, std::optional<double> offset, std::optional<std::string> sourceID);
};

} // namespace mirvak
