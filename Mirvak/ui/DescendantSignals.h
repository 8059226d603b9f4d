#pragma once

class QObject;

namespace mirvak {

// Cuts every connection from the receiver's descendants to the receiver.
// A widget calls it at the end of its own destructor: QWidget's destructor,
// which runs after it, still closes and hides the children and announces
// the widget's end, and a child that reports that (or a model that answers
// a store it hears) would otherwise call a slot of the part already gone.
void disconnectDescendantsFrom(QObject& receiver);

} // namespace mirvak
