#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace mirvak {

// What the application tells assistive technologies as its widgets change,
// kept to what a listener can use. Qt tells every change of every widget:
// a page being built tells the name, the enabled state and the selection
// of each of its controls before any of them shows, a page that shows or
// hides tells it once for each widget inside it, and a page torn down
// tells the changes of its controls as they go. A page change sends
// hundreds of events in a moment, and a screen reader that finds more than
// about a hundred waiting (Orca) throws away what comes amid them: the
// notice that a recording started among it. The filter lets pass
//
// - every change of a widget that shows;
// - the showing and hiding of a window, a notice, an alert, a dialog, a
//   status bar, a tool tip or a menu, which readers speak, at once;
// - the showing of any other widget that showed before (a reader may hold
//   its state from then), and its first showing unless it lies inside
//   another widget that showed while they waited, or that first showed a
//   moment ago (1.5 s) and is still filling its sections: a reader that met
//   that one hidden never asked what is inside it, one that met it as it
//   appeared asks about what is inside as it reads;
// - the hiding of any other widget only where it begins (its parent still
//   shows), and not inside a page still appearing: what is inside goes
//   with it;
// - a new name or description of a widget that showed before and hides
//   now, unless its page is leaving: a reader may hold the old one. It is
//   told as the widget shows again, and only if it then differs from the
//   text told last (a toolbar's buttons renamed as they leave with one page
//   and back as they return with the next tell nothing); so is the enabled
//   state of a widget enabled or disabled as it hid.
//
// What passes of widgets other than windows and notices waits a moment
// (50 ms) and is told then only for a widget still there and not on a
// leaving page: a page the window passes through on its way elsewhere
// tells nothing. A new state or value of the control last told to have the
// focus is told at once, each time: a reader asks the control as it hears
// of the change, so one told late would be told with the state the
// control has by then (a check box ticked twice in a moment, told checked
// twice), and a reader speaks the changes only of the control it is on.
// For that too, what waits of a control is told before the focus leaves
// it. A container enabled or disabled tells it once, at the
// outermost widget that changed, and at the control last told to have
// the focus, not at each control inside (a page that stops taking input
// as its recording stops would tell every button and label on it). A
// name, description or value changed several times while it waits is
// told once; one told again unchanged (a view that sets all
// its texts on every change of its model) is not told again. A table's
// model change is not passed on: Qt does its bookkeeping before the filter
// is asked, and this Qt's bridge tells nothing of it; neither is a new
// value of a node that offers no value (a widget told as a picture), of
// which the bridge only warns. Focus and events of
// objects that are no widgets pass at once. The filter lives on the GUI
// thread, where Qt tells every change.
class AccessibleEventFilter : public QObject {
public:
    using Forward = std::function<void(QAccessibleEvent*)>;

    // From now on the application's events go through one filter to the
    // desktop's accessibility bridge; call once the application object is
    // made.
    static void install();

    // A filter that hands what passes to `forward`.
    explicit AccessibleEventFilter(Forward forward, QObject* parent = nullptr);
    ~AccessibleEventFilter() override;

    void handle(QAccessibleEvent* event);
    // Marks a page that is about to be destroyed: what its controls tell
    // as they go reaches no one, since no reader can ask them again.
    static void leaving(QWidget* widget);

    // Whether a reader presents a node of this role as it shows or hides.
    static bool toldAsItShows(QAccessible::Role role);

    // Tells what waits now.
    void flush();

private:
    // Which showing a held showing is: one told already as it came, one of
    // a widget that showed before, or its first.
    enum class Showing { told,
                         again,
                         first };
    // A change that waits to be told.
    struct Held {
        QPointer<QObject> object;
        QAccessible::Event type;
        QAccessible::State states;
        // The new value, or the name or description told before.
        QVariant value;
        Showing showing = Showing::again;
    };
    // `toldBefore`: for a name or a description, the text told before.
    void hold(QAccessibleEvent* event, Showing showing = Showing::again, QVariant toldBefore = {});
    // Tells the changes of `widget` that wait now (not its showing or
    // hiding), and keeps the rest waiting.
    void tellWaitingOf(const QWidget* widget);
    // Tells what of `held` a reader can use.
    void tell(const std::vector<Held>& held);

    Forward forward_;
    std::vector<Held> held_;
    bool flushScheduled_ = false;
    // The widget last told to have the focus: where a reader is.
    QPointer<QWidget> focused_;
};

} // namespace mirvak
