/*
 * Asks the source for the desktop's windows on each timer tick and turns the answer into at most
 * one step on the recorder store. look() makes the request, its callback hands the entries to
 * apply(), and apply() collects the chosen window, the seen ids and the remembered pair for
 * follow(). follow() decides from its arguments alone and changes nothing; apply() carries the
 * step out and emits followed() unless the step is keep. Recording is tested both before the
 * request and on the answer, because it can begin in between.
 */
#include "Mirvak/recording/ChosenWindowFollower.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <variant>

namespace mirvak {
namespace {

// The result points into `listing`, so it is valid only while that vector lives unchanged.
const WindowChoice* listed(const std::vector<WindowChoice>& listing, std::uint32_t id) {
    const auto found = std::find_if(listing.begin(), listing.end(), [id](const WindowChoice& w) { return w.id == id; });
    return found == listing.end() ? nullptr : &*found;
}

// When several windows share the application and title, the first in listing order is taken.
const WindowChoice* rememberedIn(const std::vector<WindowChoice>& listing,
                                 const std::optional<ChosenWindowFollower::Remembered>& remembered) {
    if (!remembered) {
        return nullptr;
    }
    const auto found = std::find_if(listing.begin(), listing.end(), [&](const WindowChoice& window) {
        return window.app == remembered->app && window.title == remembered->title;
    });
    return found == listing.end() ? nullptr : &*found;
}

} // namespace

// Say window 7 is chosen, `seen` holds 7 and the listing lacks it. If entry 12 has the remembered
// application and title, the step is to choose 12; if no entry has, it is to forget. Were 7 not in
// `seen`, the step would be keep.
ChosenWindowFollower::Step ChosenWindowFollower::follow(const std::optional<WindowChoice>& chosen,
                                                        const std::set<std::uint32_t>& seen,
                                                        const std::optional<Remembered>& remembered,
                                                        const std::vector<WindowChoice>& listing) {
    using Kind = Step::Kind;
    if (chosen) {
        // A chosen window that is still listed is settled here, so the remembered one cannot
        // displace it.
        if (const WindowChoice* now = listed(listing, chosen->id)) {
            return *now == *chosen ? Step{} : Step{Kind::update, *now};
        }
        if (!seen.contains(chosen->id)) {
            return {};
        }
    }
    // Tried before forgetting, because an application that was restarted shows the same title
    // under a new id.
    if (const WindowChoice* again = rememberedIn(listing, remembered)) {
        return {Kind::choose, *again};
    }
    return chosen ? Step{Kind::forget, {}} : Step{};
}

std::optional<ChosenWindowFollower::Remembered> ChosenWindowFollower::remembered(const UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.data(rememberedKey);
    if (!stored) {
        return std::nullopt;
    }
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so fails the test below.
    const nlohmann::json value = nlohmann::json::parse(*stored, nullptr, false);
    if (!value.is_object() || !value.contains("app") || !value.contains("title") || !value["app"].is_string() ||
        !value["title"].is_string()) {
        return std::nullopt;
    }
    return Remembered{value["app"].get<std::string>(), value["title"].get<std::string>()};
}

void ChosenWindowFollower::remember(UserDefaults& defaults, const WindowChoice& window) {
    try {
        // dump() throws on strings that are not valid UTF-8, which a window title may contain;
        // that is caught here like a failed write.
        defaults.setData(rememberedKey, nlohmann::json{{"app", window.app}, {"title", window.title}}.dump());
    } catch (const std::exception&) {
        // The choice stands for this run; the next one is remembered again.
    }
}

ChosenWindowFollower::ChosenWindowFollower(RecorderStore& store, std::shared_ptr<WindowPickerSource> source,
                                           QObject* parent)
    : QObject(parent), store_(store), source_(std::move(source)), timer_(new QTimer(this)) {
    timer_->setInterval(intervalMilliseconds);
    connect(timer_, &QTimer::timeout, this, &ChosenWindowFollower::look);
}

// Asks a listing in flight to end early; an answer that arrives anyway is dropped by the QPointer
// test in look().
ChosenWindowFollower::~ChosenWindowFollower() { stop_.request_stop(); }

void ChosenWindowFollower::setActive(bool active) {
    // The timer itself is the record of the state, so a repeated call neither restarts the
    // interval nor triggers another look.
    if (active == timer_->isActive()) {
        return;
    }
    if (active) {
        timer_->start();
        look();
    } else {
        timer_->stop();
    }
}

void ChosenWindowFollower::look() {
    if (looking_ || store_.isRecording()) {
        return;
    }
    // Set before the request, so a source that answers at once does not leave it stuck at true.
    // Only the callback clears it: the source must answer failed listings too, or no later look
    // would run.
    looking_ = true;
    QPointer<ChosenWindowFollower> self(this);
    source_->windows(stop_.get_token(), [self](WindowPickerSource::Listing listing) {
        if (!self) {
            return;
        }
        self->looking_ = false;
        // A failed listing tells nothing about the chosen window.
        if (auto* items = std::get_if<std::vector<WindowPickerItem>>(&listing)) {
            std::vector<WindowChoice> windows;
            for (const WindowPickerItem& item : *items) {
                windows.push_back(item.window);
            }
            self->apply(windows);
        }
    });
}

void ChosenWindowFollower::apply(const std::vector<WindowChoice>& listing) {
    if (store_.isRecording()) {
        return;
    }
    std::optional<WindowChoice> chosen;
    if (const auto& id = store_.windowID()) {
        // An id without an entry in the recorder's list gets an empty application and title. A
        // listing that names the window then differs from it and yields an update, which fills
        // them in.
        chosen = WindowChoice{*id, {}, {}};
        for (const WindowChoice& window : store_.windows()) {
            if (window.id == *id) {
                chosen = window;
            }
        }
    }
    std::set<std::uint32_t> seen = seen_;
    if (chosen && source_->hasListed(chosen->id)) {
        seen.insert(chosen->id);
    }
    const std::optional<Remembered> before = remembered(store_.defaults());
    const Step step = follow(chosen, seen, before, listing);
    // Ids are only ever added, so a window listed now and missing from the next answer is known to
    // have closed.
    for (const WindowChoice& window : listing) {
        seen_.insert(window.id);
    }
    // The recorder's list keeps its order; the entry followed ends last, as
    // a choice in the picker puts it.
    auto withEntry = [this](const WindowChoice& entry) {
        // Leaving out the old entry of the same id avoids a duplicate: ids 3, 7, 9 with 7 followed
        // become 3, 9, 7.
        std::vector<WindowChoice> windows;
        for (const WindowChoice& window : store_.windows()) {
            if (window.id != entry.id) {
                windows.push_back(window);
            }
        }
        windows.push_back(entry);
        return windows;
    };
    switch (step.kind) {
    case Step::Kind::keep:
        // A window chosen elsewhere (the setup's test, detection) is the
        // one to find after a restart as much as one chosen here.
        if (chosen && listed(listing, chosen->id) && before != Remembered{chosen->app, chosen->title}) {
            // Reached only when the stored pair differs, so an unchanged window does not cause a
            // write on every tick.
            remember(store_.defaults(), *chosen);
        }
        return;
    case Step::Kind::forget:
        // The remembered pair stays stored, so the window is chosen again if it comes back with
        // the same title.
        store_.setWindowID(std::nullopt);
        break;
    case Step::Kind::update:
        store_.setWindows(withEntry(step.window));
        // The window as it is now named is the one to find after a restart.
        remember(store_.defaults(), step.window);
        break;
    case Step::Kind::choose:
        // The list is set before the id, so the new id already has its entry when it is set.
        // Nothing needs remembering, since the window was found by the stored pair.
        store_.setWindows(withEntry(step.window));
        store_.setWindowID(step.window.id);
        break;
    }
    emit followed();
}

} // namespace mirvak
