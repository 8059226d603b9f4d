#pragma once

#include "Mirvak/recorder/UndoRegistrar.h"

#include <QPointer>

class QUndoStack;

namespace mirvak {

// Registers the recorder's undo steps on one window's undo stack. The step
// is pushed already done (the recorder has made the change); undoing it runs
// the recorder's handler once, and redo offers nothing. The stack may go
// before the adapter: registrations then change nothing.
class UndoStackRegistrar : public UndoRegistrar {
public:
    explicit UndoStackRegistrar(QUndoStack* stack) : stack_(stack) {}
    void registerUndo(std::string actionName, std::function<void()> handler) override;

private:
    QPointer<QUndoStack> stack_;
};

} // namespace mirvak
