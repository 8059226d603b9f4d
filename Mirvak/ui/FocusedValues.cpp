#include "Mirvak/ui/FocusedValues.h"

#include <QWidget>

namespace mirvak {

FocusedValues* FocusedValues::of(const QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    const QWidget* window = widget->window();
    return window ? window->findChild<FocusedValues*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusedValues::withdraw(const void* owner) {
    if (!owner) {
        return;
    }
    bool cleared = false;
    for (auto& [key, slot] : slots_) {
        if (slot.owner != owner) {
            continue;
        }
        if (slot.reset) {
            slot.reset(slot.value);
        }
        QObject::disconnect(slot.follow);
        slot.model = nullptr;
        slot.owner = nullptr;
        cleared = true;
    }
    if (cleared) {
        noteChange();
    }
}

const FocusedValues::Slot* FocusedValues::find(const void* key) const {
    const auto found = slots_.find(key);
    return found == slots_.end() ? nullptr : &found->second;
}

void FocusedValues::noteChange() {
    if (groupDepth_ > 0) {
        changePending_ = true;
        return;
    }
    emit changed();
}

FocusedValues::ChangeGroup::ChangeGroup(FocusedValues& values) : values_(&values) {
    ++values.groupDepth_;
}

FocusedValues::ChangeGroup::~ChangeGroup() {
    if (!values_ || --values_->groupDepth_ > 0 || !values_->changePending_) {
        return;
    }
    values_->changePending_ = false;
    emit values_->changed();
}

} // namespace mirvak
