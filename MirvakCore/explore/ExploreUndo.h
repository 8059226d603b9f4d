#pragma once

#include <functional>
#include <string>

namespace mirvak {

// Where an Explore edit leaves its undo step: the window's undo history, so
// that Edit → Undo and Redo name the change. The store has already made the
// change when it registers the step; `redo` repeats it after an `undo`.
class ExploreUndo {
public:
    virtual ~ExploreUndo() = default;

    virtual void registerStep(const std::string& name, std::function<void()> undo, std::function<void()> redo) = 0;
};

} // namespace mirvak
