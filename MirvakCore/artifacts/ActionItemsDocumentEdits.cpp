// The user's edits of a document, one change at a time.

#include "MirvakCore/artifacts/ActionItemsDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/ActionItemMerge.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <cmath>

namespace mirvak {

namespace {

// Stored in `owner`, while setOwner writes `assignedOwner`; clearing the assignment of an added
// item therefore leaves this name in place.
constexpr const char* manualOwner = "You";

// Turns a missing index into the error shown to the user. The index holds until `items` is next
// changed, so the edits look it up anew and use it at once.
std::size_t found(const ActionItemsDocument& document, const std::string& id) {
    const auto index = document.visibleIndex(id);
    if (!index) {
        throw CatalogError::invalid("This action item was removed or changed. Reload the meeting and try again.");
    }
    return *index;
}

// The length is measured after joining, so the limit applies to what is stored. An empty name is
// an error here; an owner is removed by a change that carries no owner at all.
std::string normalizedOwner(const std::string& owner) {
    std::string result = ActionItem::joinedLine(owner);
    if (result.empty() || text::characterCount(result) > ActionItem::maximumOwnerLength) {
        throw CatalogError::invalid("Enter an owner name of up to 240 characters.");
    }
    return result;
}

ActionItem addedItem(const ActionItemChange& change, std::string text, Date now) {
    ActionItem item;
    // A random id keeps two added items apart even when their text is the same.
    item.id = "m-" + Uuid::random().text();
    item.origin = ActionItem::Origin::manual;
    item.text = std::move(text);
    item.owner = manualOwner;
    // The source goes with a usable offset or not at all: 0 or 12.5 keeps both, while -1, NaN or
    // infinity drops both and the item is still added, without a position.
    if (change.offset && std::isfinite(*change.offset) && *change.offset >= 0) {
        item.offset = change.offset;
        item.sourceID = change.sourceID;
    }
    item.isUserEdited = true;
    item.createdAt = now;
    return item;
}

} // namespace

// Within a case, the checks that can refuse the edit run before the first write; that order is
// what leaves the document unchanged on an error.
void ActionItemsDocument::apply(const ActionItemChange& change, Date now) {
    switch (change.kind) {
    case ActionItemChange::Kind::setDone: {
        items[found(*this, change.id)].isDone = change.done;
        return;
    }
    case ActionItemChange::Kind::editText: {
        // Normalizing comes first, so a text error wins over a missing item. The comparison below
        // then sees the normalized form, and text that comes out the same does not mark the item
        // as edited.
        std::string text = ActionItem::normalizedText(change.text);
        ActionItem& item = items[found(*this, change.id)];
        if (text != item.text) {
            item.text = std::move(text);
            item.isUserEdited = true;
        }
        return;
    }
    case ActionItemChange::Kind::setDueDate: {
        ActionItem& item = items[found(*this, change.id)];
        if (item.dueDate != change.dueDate) {
            item.dueDate = change.dueDate;
            item.isUserEdited = true;
        }
        return;
    }
    case ActionItemChange::Kind::setOwner: {
        ActionItem& item = items[found(*this, change.id)];
        item.assignedOwner = change.owner ? std::optional(normalizedOwner(*change.owner)) : std::nullopt;
        return;
    }
    case ActionItemChange::Kind::setPriority: {
        ActionItem& item = items[found(*this, change.id)];
        // Normal is stored as no priority, so an item set back to normal equals one that was never
        // given a priority.
        if (change.priority == ActionItemPriority::normal) {
            item.priority.reset();
        } else {
            item.priority = change.priority;
        }
        return;
    }
    case ActionItemChange::Kind::setNotes: {
        ActionItem& item = items[found(*this, change.id)];
        // Trimmed before counting, so surrounding white space does not use up the limit, and notes
        // of nothing but white space clear the field.
        std::string notes = text::trimmed(change.text);
        if (text::characterCount(notes) > ActionItem::maximumNotesLength) {
            throw CatalogError::invalid("Action item notes can have up to 4000 characters.");
        }
        item.notes = notes.empty() ? std::nullopt : std::optional(std::move(notes));
        return;
    }
    case ActionItemChange::Kind::dismiss: {
        const std::size_t index = found(*this, change.id);
        // An item added by hand is erased, since the dismissed mark serves to keep extracted items
        // hidden after a new extraction.
        if (items[index].origin == ActionItem::Origin::manual) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            items[index].isDismissed = true;
        }
        return;
    }
    case ActionItemChange::Kind::add: {
        ActionItem item = addedItem(change, ActionItem::normalizedText(change.text), now);
        // Ordering works on a copy, so a failure on the way leaves `items` as it was. The new item
        // has to be sorted in because document order depends on its offset.
        std::vector<ActionItem> next = items;
        next.push_back(std::move(item));
        items = ActionItemMerge::ordered(std::move(next));
        return;
    }
    }
}

} // namespace mirvak
