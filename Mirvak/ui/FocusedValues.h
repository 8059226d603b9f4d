#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <any>
#include <concepts>
#include <map>
#include <optional>
#include <type_traits>

class QWidget;

namespace mirvak {

// A key of the focused values: the type of the value published under it,
// and a name to tell it by in a debugger. The area that publishes a value
// declares its key once, as a static constexpr member of a struct of keys
// in one of its headers (`ReviewKeys::meeting`); the key's address is its
// identity, so two keys of the same type never clash.
template <typename Value>
struct FocusedValueKey {
    const char* name;
};

// A key for a model the focused view tree lends the commands: a QObject
// with a `changed()` signal, which the registry passes on as its own while
// the model is published; it reads as none once the model is destroyed.
template <typename Model>
struct FocusedModelKey {
    const char* name;
};

// What the focused view tree of one main window publishes for the menu
// commands, under typed keys the publishing areas declare (the review's
// commands, the archive's search focus and view mode …). Each window has
// its own registry, so the menu bar of a window acts on that window's views
// only. A publisher names itself as the owner of what it publishes:
// publishing nothing under a key clears it, and a withdrawal clears only
// what that owner published last.
//
// Every change emits `changed()` once; a value that compares equal to the
// one published, under the same owner, is no change.
//
// Threading: GUI thread only.
class FocusedValues : public QObject {
    Q_OBJECT

public:
    explicit FocusedValues(QObject* parent = nullptr) : QObject(parent) {}

    // The registry of the window that holds `widget`; none outside a main
    // window.
    static FocusedValues* of(const QWidget* widget);

    // The value published under `key`, none when nothing is.
    template <typename Value>
    const std::optional<Value>& value(const FocusedValueKey<Value>& key) const {
        if (const Slot* slot = find(&key); slot && slot->value.has_value()) {
            return *std::any_cast<std::optional<Value>>(&slot->value);
        }
        static const std::optional<Value> none;
        return none;
    }

    // Publishes `value` under `key` for `owner` (nothing: clears the key,
    // whoever published it). The value is replaced in place, so a reader's
    // reference to it stays valid.
    template <typename Value>
    void publish(const FocusedValueKey<Value>& key, const void* owner, std::optional<std::type_identity_t<Value>> value) {
        Slot& slot = slots_[&key];
        if (!slot.value.has_value()) {
            slot.value = std::optional<Value>();
            slot.reset = [](std::any& stored) { std::any_cast<std::optional<Value>&>(stored).reset(); };
        }
        auto& stored = std::any_cast<std::optional<Value>&>(slot.value);
        const void* newOwner = value ? owner : nullptr;
        if constexpr (std::equality_comparable<Value>) {
            if (stored == value && slot.owner == newOwner) {
                return;
            }
        }
        slot.owner = newOwner;
        stored = std::move(value);
        noteChange();
    }

    // The model published under `key`, none when nothing is or it has gone.
    template <typename Model>
    Model* model(const FocusedModelKey<Model>& key) const {
        const Slot* slot = find(&key);
        return slot ? static_cast<Model*>(slot->model.data()) : nullptr;
    }

    // Publishes `model` under `key` for `owner` (null: clears the key); its
    // `changed()` is the registry's until it is replaced or withdrawn.
    template <typename Model>
    void publishModel(const FocusedModelKey<Model>& key, const void* owner, std::type_identity_t<Model>* model) {
        Slot& slot = slots_[&key];
        QObject::disconnect(slot.follow);
        slot.owner = model ? owner : nullptr;
        slot.model = model;
        if (model) {
            slot.follow = connect(model, &Model::changed, this, &FocusedValues::changed);
        }
        noteChange();
    }

    // Clears what `owner` published (a view going away); nothing for null.
    void withdraw(const void* owner);

    // Makes the publishes and withdrawals made while it lives one change:
    // `changed()` is emitted once, when the outermost group ends.
    class ChangeGroup {
    public:
        explicit ChangeGroup(FocusedValues& values);
        ~ChangeGroup();
        ChangeGroup(const ChangeGroup&) = delete;
        ChangeGroup& operator=(const ChangeGroup&) = delete;

    private:
        QPointer<FocusedValues> values_;
    };

signals:
    void changed();

private:
    // One key's value (a std::optional of the key's type) or model, with its
    // owner (null when nothing is published, or when the publisher named
    // none).
    struct Slot {
        std::any value;
        void (*reset)(std::any&) = nullptr;
        QPointer<QObject> model;
        QMetaObject::Connection follow;
        const void* owner = nullptr;
    };

    const Slot* find(const void* key) const;
    void noteChange();

    std::map<const void*, Slot> slots_;
    int groupDepth_ = 0;
    bool changePending_ = false;
};

} // namespace mirvak
