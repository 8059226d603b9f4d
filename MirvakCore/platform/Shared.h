#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace mirvak {

// An immutable value held once and handed around by pointer: copies share
// it, so that a view can pass a few megabytes of transcript on at every
// refresh for the price of a reference count. Reads like an optional (none
// when default-made). Two compare equal when they share one value, or else
// by value, so that a reload with the same content still counts as
// unchanged.
template <class T>
class Shared {
public:
    Shared() = default;
    Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}
    Shared(std::shared_ptr<const T> value) : value_(std::move(value)) {}

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const T* get() const { return value_.get(); }
    const std::shared_ptr<const T>& pointer() const { return value_; }
    void reset() { value_.reset(); }

    friend bool operator==(const Shared& left, const Shared& right) {
        if (left.value_ == right.value_) {
            return true;
        }
        return left.value_ && right.value_ && *left.value_ == *right.value_;
    }

private:
    std::shared_ptr<const T> value_;
};

// An immutable list held once, as `Shared` is for one value: empty when
// default-made, read like a const vector, and one element can be handed
// out sharing the list's storage.
template <class T>
class SharedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    SharedList() = default;
    SharedList(std::vector<T> values) : values_(std::make_shared<const std::vector<T>>(std::move(values))) {}
    SharedList(std::initializer_list<T> values) : SharedList(std::vector<T>(values)) {}

    const std::vector<T>& value() const { return values_ ? *values_ : none(); }
    operator const std::vector<T>&() const { return value(); }
    const std::vector<T>& operator*() const { return value(); }
    const std::vector<T>* operator->() const { return &value(); }

    const_iterator begin() const { return value().begin(); }
    const_iterator end() const { return value().end(); }
    const_reverse_iterator rbegin() const { return value().rbegin(); }
    const_reverse_iterator rend() const { return value().rend(); }
    std::size_t size() const { return value().size(); }
    bool empty() const { return value().empty(); }
    const T& operator[](std::size_t index) const { return value()[index]; }
    const T& front() const { return value().front(); }
    const T& back() const { return value().back(); }

    // The element at `index`, sharing the list's storage (it lives as long
    // as any holder of either).
    Shared<T> share(std::size_t index) const { return Shared<T>(std::shared_ptr<const T>(values_, &(*values_)[index])); }
    // The element `element` points at (one of this list's), shared likewise.
    Shared<T> share(const T* element) const { return Shared<T>(std::shared_ptr<const T>(values_, element)); }

    friend bool operator==(const SharedList& left, const SharedList& right) {
        return left.values_ == right.values_ || left.value() == right.value();
    }
    friend bool operator==(const SharedList& left, const std::vector<T>& right) { return left.value() == right; }

private:
    static const std::vector<T>& none() {
        static const std::vector<T> nothing;
        return nothing;
    }

    std::shared_ptr<const std::vector<T>> values_;
};

} // namespace mirvak
