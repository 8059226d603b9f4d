#pragma once

#include "MirvakCore/explore/ExploreUndo.h"

#include <QPointer>
#include <QUndoStack>

namespace mirvak {

// The Explore edits' steps in a window's undo history: each registered step
// becomes one QUndoCommand named after the edit, so Edit → Undo reads
// "Undo Hide Quote". The edit is already made when it is registered, so the
// command's first redo (the one QUndoStack::push runs) does nothing. A stack
// that is gone takes no more steps.
class ExploreUndoStack : public ExploreUndo {
public:
    explicit ExploreUndoStack(QUndoStack* stack);

    void registerStep(const std::string& name, std::function<void()> undo, std::function<void()> redo) override;

private:
    QPointer<QUndoStack> stack_;
};

} // namespace mirvak
