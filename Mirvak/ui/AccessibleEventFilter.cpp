#include "Mirvak/ui/AccessibleEventFilter.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace mirvak {

namespace {

// Set on a widget once it has shown: a reader may know it from then on.
constexpr char shownProperty[] = "mirvakAccessibleShown";

// How long changes wait to be told: too short a moment for anyone to
// notice, long enough for a page the window passes through on its way
// elsewhere to be gone, and for a control changed several times over to
// tell its last state once.
constexpr std::chrono::milliseconds heldFor(50);

// How long a page that showed for the first time is still appearing: a
// page fills its sections as what they show comes in, in the moments after
// it shows, and a reader that met the page as it appeared asks about what
// is inside when it gets there.
constexpr std::chrono::milliseconds appearingFor(1500);

// Set on a widget as it shows for the first time: when, in milliseconds of
// the steady clock.
constexpr char firstShownProperty[] = "mirvakAccessibleFirstShownAt";

qint64 sinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether the widget showed for the first time a moment ago.
bool stillAppearing(const QWidget* widget) {
    const QVariant at = widget->property(firstShownProperty);
    return at.isValid() && sinceEpoch() - at.toLongLong() < appearingFor.count();
}

AccessibleEventFilter* installed = nullptr;

void filtered(QAccessibleEvent* event) { installed->handle(event); }

// Qt hands an event to the bridge only while no handler is installed.
void toBridge(QAccessibleEvent* event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filtered);
}

// Set on a page about to be destroyed.
constexpr char leavingProperty[] = "mirvakAccessibleLeaving";

bool hasShown(const QWidget* widget) { return widget->property(shownProperty).toBool(); }

bool isLeaving(const QWidget* widget) {
    for (const QWidget* each = widget; each; each = each->parentWidget()) {
        if (each->property(leavingProperty).toBool()) {
            return true;
        }
    }
    return false;
}

// Where the name and the description last told are kept on the widget.
const char* toldProperty(QAccessible::Event type) {
    return type == QAccessible::NameChanged ? "mirvakAccessibleToldName" : "mirvakAccessibleToldDescription";
}

// Set on a widget renamed (or described anew) while hidden: told as it
// shows again, if the text differs from the one told last.
const char* staleProperty(QAccessible::Event type) {
    return type == QAccessible::NameChanged ? "mirvakAccessibleStaleName" : "mirvakAccessibleStaleDescription";
}

// Set on a widget whose enabling was not told as it hid: whether the
// reader was last told it is enabled.
constexpr char toldEnabledProperty[] = "mirvakAccessibleToldEnabled";

// Whether the name or the description is the one told last; else keeps
// it as told.
bool toldAlready(QWidget* widget, QAccessibleInterface* node, QAccessible::Event type) {
    if (!node) {
        return false;
    }
    const QString now = node->text(type == QAccessible::NameChanged ? QAccessible::Name : QAccessible::Description);
    const QVariant told = widget->property(toldProperty(type));
    if (told.isValid() && told.toString() == now) {
        return true;
    }
    widget->setProperty(toldProperty(type), now);
    return false;
}

} // namespace

void AccessibleEventFilter::install() {
    if (installed) {
        return;
    }
    installed = new AccessibleEventFilter(toBridge, QCoreApplication::instance());
    QAccessible::installUpdateHandler(filtered);
}

AccessibleEventFilter::AccessibleEventFilter(Forward forward, QObject* parent)
    : QObject(parent), forward_(std::move(forward)) {}

AccessibleEventFilter::~AccessibleEventFilter() {
    // The application's filter goes with the application: what widgets
    // tell after it reaches the bridge unfiltered.
    if (installed == this) {
        QAccessible::installUpdateHandler(nullptr);
        installed = nullptr;
    }
}

bool AccessibleEventFilter::toldAsItShows(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::Notification:
    case QAccessible::StatusBar:
    case QAccessible::ToolTip:
    case QAccessible::PopupMenu:
        return true;
    default:
        return false;
    }
}

void AccessibleEventFilter::leaving(QWidget* widget) { widget->setProperty(leavingProperty, true); }

void AccessibleEventFilter::handle(QAccessibleEvent* event) {
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (!widget) {
        forward_(event);
        return;
    }
    QAccessibleInterface* node = event->accessibleInterface();
    const bool toldAtOnce = widget->isWindow() || (node && toldAsItShows(node->role()));
    if (event->type() == QAccessible::Focus) {
        // What waits of the control the focus leaves is told before the
        // focus moves on: a reader speaks a change only of the control it
        // is on (a value set, then Tab at once).
        if (focused_ && focused_ != widget) {
            tellWaitingOf(focused_);
        }
        focused_ = widget;
    }
    switch (event->type()) {
    case QAccessible::ObjectShow: {
        const bool again = hasShown(widget);
        widget->setProperty(shownProperty, true);
        if (!again && !toldAtOnce) {
            widget->setProperty(firstShownProperty, sinceEpoch());
        }
        if (toldAtOnce) {
            forward_(event);
        }
        // Told once it has waited, unless told already; a first showing
        // inside another one that waits with it goes with that one.
        hold(event, toldAtOnce ? Showing::told : again ? Showing::again
                                                       : Showing::first);
        return;
    }
    case QAccessible::ObjectHide:
        if (toldAtOnce) {
            forward_(event);
        } else if (widget->parentWidget() && widget->parentWidget()->isVisible()) {
            hold(event);
        }
        return;
    case QAccessible::TableModelChanged:
        return;
    case QAccessible::ObjectCreated:
    case QAccessible::ObjectDestroyed:
    case QAccessible::ParentChanged:
        forward_(event);
        return;
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
        if (!widget->isVisible()) {
            // A reader may hold the old text of a widget it met: it learns
            // the new one as the widget shows again, not each one it takes
            // while hidden (a toolbar's buttons renamed as they leave with
            // their page and again as they come back with the next).
            if (hasShown(widget) && !isLeaving(widget)) {
                if (toldAtOnce) {
                    // A notice's text is what a reader speaks as it shows:
                    // it must not speak one it keeps from before.
                    if (!toldAlready(widget, node, event->type())) {
                        forward_(event);
                    }
                } else {
                    widget->setProperty(staleProperty(event->type()), true);
                }
            }
        } else {
            const QVariant before = widget->property(toldProperty(event->type()));
            if (!toldAlready(widget, node, event->type())) {
                toldAtOnce ? forward_(event) : hold(event, Showing::again, before);
            }
        }
        return;
    case QAccessible::StateChanged:
    case QAccessible::ValueChanged:
        // The bridge tells a value only of a node that offers one (or of a
        // combo box, whose name is its value); of any other it only warns.
        if (event->type() == QAccessible::ValueChanged && node && !node->valueInterface() &&
            node->role() != QAccessible::ComboBox) {
            return;
        }
        if (widget->isVisible()) {
            // A reader speaks the state or the value of the control it is
            // on as it is told, as the control has it then: one that waited
            // would be told with the state it has by then (a check box
            // ticked twice in a moment would be told ticked twice), and
            // after the focus had moved on.
            const bool atTheFocus = widget == focused_ && !isLeaving(widget);
            toldAtOnce || atTheFocus ? forward_(event) : hold(event);
        }
        return;
    default:
        if (widget->isVisible()) {
            forward_(event);
        }
        return;
    }
}

void AccessibleEventFilter::hold(QAccessibleEvent* event, Showing showing, QVariant toldBefore) {
    Held held{event->object(), event->type(), {}, std::move(toldBefore), showing};
    if (event->type() == QAccessible::StateChanged) {
        held.states = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    } else if (event->type() == QAccessible::ValueChanged) {
        held.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    }
    // A new name, description or value of a widget that already waits is
    // told once, as it then is.
    const bool once = held.type == QAccessible::NameChanged || held.type == QAccessible::DescriptionChanged ||
                      held.type == QAccessible::ValueChanged;
    const auto waiting = std::find_if(held_.begin(), held_.end(), [&](const Held& other) {
        return once && other.type == held.type && other.object == held.object;
    });
    if (waiting != held_.end()) {
        // A name or a description keeps the text told before the first.
        if (held.type == QAccessible::ValueChanged) {
            waiting->value = held.value;
        }
    } else {
        held_.push_back(std::move(held));
    }
    if (!flushScheduled_) {
        flushScheduled_ = true;
        QTimer::singleShot(heldFor, this, &AccessibleEventFilter::flush);
    }
}

void AccessibleEventFilter::flush() {
    flushScheduled_ = false;
    std::vector<Held> held;
    held.swap(held_);
    tell(held);
}

void AccessibleEventFilter::tellWaitingOf(const QWidget* widget) {
    std::vector<Held> of;
    std::vector<Held> others;
    for (Held& each : held_) {
        const bool change = each.type != QAccessible::ObjectShow && each.type != QAccessible::ObjectHide;
        (change && each.object.data() == widget ? of : others).push_back(std::move(each));
    }
    held_.swap(others);
    tell(of);
}

void AccessibleEventFilter::tell(const std::vector<Held>& held) {
    QSet<const QWidget*> showing;
    for (const Held& each : held) {
        auto* widget = qobject_cast<QWidget*>(each.object.data());
        if (each.type == QAccessible::ObjectShow && widget && widget->isVisible()) {
            showing.insert(widget);
        }
    }
    // Whether the widget lies inside another that showed for the first
    // time a moment ago: a page fills its sections as what they show comes
    // in, and a reader that met the page as it appeared asks about what is
    // inside as it reads it, so what shows and hides in there on the way
    // is news to no one.
    auto appearing = [](const QWidget* widget) {
        while (!widget->isWindow() && (widget = widget->parentWidget())) {
            if (!widget->isWindow() && stillAppearing(widget)) {
                return true;
            }
        }
        return false;
    };
    // Whether a widget that shows for the first time lies inside another
    // that showed while they waited: a reader that met the other hidden never
    // asked what is inside it.
    auto inside = [&](const QWidget* widget) {
        while (!widget->isWindow() && (widget = widget->parentWidget())) {
            if (showing.contains(widget)) {
                return true;
            }
        }
        return false;
    };
    // Widgets enabled or disabled while they waited. A container enabled
    // or disabled changes each control inside it, and Qt tells each: a
    // page that stops taking input (its recording stopping) would tell
    // every button, label and editor on it, under load for longer, as
    // the page lives longer. A reader asks a control's state as it
    // reaches it, so the change is told once, at the outermost widget
    // that changed, and again only at the control last told to have the
    // focus (a reader's place, whose state it speaks as it changes).
    QSet<const QWidget*> enabling;
    for (const Held& each : held) {
        auto* widget = qobject_cast<QWidget*>(each.object.data());
        if (each.type == QAccessible::StateChanged && each.states.disabled && widget) {
            enabling.insert(widget);
        }
    }
    auto withinEnabling = [&](const QWidget* widget) {
        while (!widget->isWindow() && (widget = widget->parentWidget())) {
            if (enabling.contains(widget)) {
                return true;
            }
        }
        return false;
    };
    for (const Held& each : held) {
        auto* widget = qobject_cast<QWidget*>(each.object.data());
        // A leaving page still tells that it hid, once.
        if (!widget || (each.type != QAccessible::ObjectHide && isLeaving(widget))) {
            continue;
        }
        if (each.type == QAccessible::ObjectShow &&
            (each.showing == Showing::told || !widget->isVisible() ||
             (each.showing == Showing::first && (inside(widget) || appearing(widget))))) {
            continue;
        }
        if (each.type == QAccessible::ObjectHide && !isLeaving(widget) && appearing(widget)) {
            continue;
        }
        if (each.type == QAccessible::StateChanged && each.states.disabled && widget != focused_ &&
            withinEnabling(widget)) {
            continue;
        }
        // A widget renamed as it hides: told as it shows again, if its text
        // then differs from the one told before.
        if ((each.type == QAccessible::NameChanged || each.type == QAccessible::DescriptionChanged) &&
            !widget->isVisible()) {
            widget->setProperty(toldProperty(each.type), each.value);
            widget->setProperty(staleProperty(each.type), true);
            continue;
        }
        // A widget enabled or disabled as it hides (a toolbar's buttons
        // leaving with their page): told as it shows again, if it then
        // differs from what the reader was told.
        if (each.type == QAccessible::StateChanged && each.states.disabled && !widget->isVisible()) {
            if (!widget->property(toldEnabledProperty).isValid()) {
                widget->setProperty(toldEnabledProperty, !widget->isEnabled());
            }
            continue;
        }
        if (each.type == QAccessible::ObjectShow) {
            if (const QVariant toldEnabled = widget->property(toldEnabledProperty); toldEnabled.isValid()) {
                widget->setProperty(toldEnabledProperty, QVariant());
                if (toldEnabled.toBool() != widget->isEnabled()) {
                    QAccessible::State disabled;
                    disabled.disabled = true;
                    QAccessibleStateChangeEvent changed(widget, disabled);
                    forward_(&changed);
                }
            }
            for (const QAccessible::Event type : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
                if (widget->property(staleProperty(type)).toBool()) {
                    widget->setProperty(staleProperty(type), QVariant());
                    if (!toldAlready(widget, QAccessible::queryAccessibleInterface(widget), type)) {
                        QAccessibleEvent renamed(widget, type);
                        forward_(&renamed);
                    }
                }
            }
        }
        if (each.type == QAccessible::StateChanged) {
            QAccessibleStateChangeEvent event(widget, each.states);
            forward_(&event);
        } else if (each.type == QAccessible::ValueChanged) {
            QAccessibleValueChangeEvent event(widget, each.value);
            forward_(&event);
        } else {
            QAccessibleEvent event(widget, each.type);
            forward_(&event);
        }
    }
}

} // namespace mirvak
