#pragma once

#include <functional>
#include <string>

namespace mirvak {

// Where the recorder registers an undo step: a window's undo stack, adapted
// by the interface. The recorder itself stays free of widgets.
class UndoRegistrar {
public:
    virtual ~UndoRegistrar() = default;
    // One undo step named `actionName` whose undo runs `handler`. Nothing is
    // registered for redo.
    virtual void registerUndo(std::string actionName, std::function<void()> handler) = 0;
};

} // namespace mirvak
