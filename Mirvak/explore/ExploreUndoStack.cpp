/*
 * Wraps each pair of undo and redo closures in a QUndoCommand and pushes it onto the window's
 * QUndoStack, which owns the command from then on.
 */
#include "Mirvak/explore/ExploreUndoStack.h"

#include <QUndoCommand>

namespace mirvak {
namespace {

class ExploreEditCommand : public QUndoCommand {
public:
    ExploreEditCommand(const std::string& name, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(QString::fromStdString(name)), undo_(std::move(undo)), redo_(std::move(redo)) {}

    void undo() override { undo_(); }
    void redo() override {
        // Push, undo, redo: the push only clears the flag, undo_ runs, then redo_ runs.
        if (done_) {
            done_ = false;
            return;
        }
        redo_();
    }

private:
    std::function<void()> undo_;
    std::function<void()> redo_;
    bool done_ = true;
};

} // namespace

ExploreUndoStack::ExploreUndoStack(QUndoStack* stack) : stack_(stack) {}

void ExploreUndoStack::registerStep(const std::string& name, std::function<void()> undo, std::function<void()> redo) {
    // The QPointer turns null once the stack is destroyed.
    if (stack_) {
        stack_->push(new ExploreEditCommand(name, std::move(undo), std::move(redo)));
    }
}

} // namespace mirvak
