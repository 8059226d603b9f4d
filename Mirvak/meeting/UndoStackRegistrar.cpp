#include "Mirvak/meeting/UndoStackRegistrar.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace mirvak {

namespace {

class RecorderUndoCommand : public QUndoCommand {
public:
    RecorderUndoCommand(const std::string& name, std::function<void()> handler)
        : QUndoCommand(QString::fromStdString(name)), handler_(std::move(handler)) {}

    // QUndoStack::push redoes a command; the change is already made.
    void redo() override {}
    void undo() override {
        // Nothing is registered for redo: the stack drops the spent step.
        setObsolete(true);
        if (handler_) {
            auto handler = std::move(handler_);
            handler_ = nullptr;
            handler();
        }
    }

private:
    std::function<void()> handler_;
};

} // namespace

void UndoStackRegistrar::registerUndo(std::string actionName, std::function<void()> handler) {
    if (stack_) {
        stack_->push(new RecorderUndoCommand(actionName, std::move(handler)));
    }
}

} // namespace mirvak
