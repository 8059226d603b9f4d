#pragma once

#include <exception>
#include <future>

namespace mirvak {

// A call that throws before it hands back its future fails like the
// future, so that the caller has one place to see the failure.
template <class T, class Call>
std::future<T> startedCall(Call&& call) {
    try {
        return call();
    } catch (...) {
        std::promise<T> failed;
        failed.set_exception(std::current_exception());
        return failed.get_future();
    }
}

} // namespace mirvak
