/*
 * Builds edit requests, one factory per kind. Each factory sets `kind` and the fields that kind
 * uses, and leaves the rest at their defaults. Nothing is checked or cleaned here; the values are
 * carried as given until the change is applied to a document.
 */
#include "MirvakCore/artifacts/ActionItemChange.h"

namespace mirvak {

ActionItemChange ActionItemChange::setDone(std::string id, bool done) {
    ActionItemChange change;
    change.kind = Kind::setDone;
    change.id = std::move(id);
    change.done = done;
    return change;
}

ActionItemChange ActionItemChange::editText(std::string id, std::string text) {
    ActionItemChange change;
    change.kind = Kind::editText;
    change.id = std::move(id);
    change.text = std::move(text);
    return change;
}

// No date is a request to clear the due date, not a request to leave it alone.
ActionItemChange ActionItemChange::setDueDate(std::string id, std::optional<Date> date) {
    ActionItemChange change;
    change.kind = Kind::setDueDate;
    change.id = std::move(id);
    change.dueDate = date;
    return change;
}

ActionItemChange ActionItemChange::setOwner(std::string id, std::optional<std::string> owner) {
    ActionItemChange change;
    change.kind = Kind::setOwner;
    change.id = std::move(id);
    change.owner = std::move(owner);
    return change;
}

ActionItemChange ActionItemChange::setPriority(std::string id, ActionItemPriority priority) {
    ActionItemChange change;
    change.kind = Kind::setPriority;
    change.id = std::move(id);
    change.priority = priority;
    return change;
}

// The notes travel in `text`, the field `editText` also uses, so code reading `text` must look at
// `kind` first.
ActionItemChange ActionItemChange::setNotes(std::string id, std::string notes) {
    ActionItemChange change;
    change.kind = Kind::setNotes;
    change.id = std::move(id);
    change.text = std::move(notes);
    return change;
}

ActionItemChange ActionItemChange::dismiss(std::string id) {
    ActionItemChange change;
    change.kind = Kind::dismiss;
    change.id = std::move(id);
    return change;
}

// `id` stays empty, because the item does not exist yet and there is nothing to refer to.
ActionItemChange ActionItemChange::add(std::string text, std::optional<double> offset,
                                       std::optional<std::string> sourceID) {
    ActionItemChange change;
    change.kind = Kind::add;
    change.text = std::move(text);
    change.offset = offset;
    change.sourceID = std::move(sourceID);
    return change;
}

} // namespace mirvak
