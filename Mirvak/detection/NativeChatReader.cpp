#include "Mirvak/detection/NativeChatReader.h"

#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/AtspiDesktop.h"
#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/detection/ChatMessage.h"
#include "MirvakCore/detection/NativeChatClassifier.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <algorithm>
#include <exception>
#include <future>
#include <utility>

namespace mirvak {
namespace {

bool isListRole(const std::string& role) { return role == "AXList" || role == "AXTable" || role == "AXOutline"; }

struct Container {
    AccessibilityElementRef element;
    std::string role;
    // As the search read them: listing a long chat over the bus costs a
    // call per row, so it is not done twice.
    std::vector<AccessibilityElementRef> children;
};

// The chat containers among the first elements of the windows' trees,
// breadth-first, within the search's bounds.
std::vector<Container> chatContainers(const std::vector<AccessibilityElementRef>& windows, const NativeChatReader::Clock& clock,
                                      double deadline) {
    std::vector<AccessibilityElementRef> queue(windows.begin(),
                                               windows.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                     windows.size(), NativeChatReader::windowsSearched)));
    std::vector<Container> containers;
    for (std::size_t index = 0;
         index < queue.size() && index < NativeChatReader::elementsExamined && clock() < deadline; ++index) {
        const AccessibilityElementRef element = queue[index];
        if (!element) {
            continue;
        }
        std::string role = AccessibilityWindowWalk::plainAXString(*element, "AXRole");
        std::string label = AccessibilityWindowWalk::plainAXString(*element, "AXTitle");
        if (label.empty()) {
            label = AccessibilityWindowWalk::plainAXString(*element, "AXDescription");
        }
        const std::string identifier = AccessibilityWindowWalk::plainAXString(*element, "AXIdentifier");
        std::vector<AccessibilityElementRef> children = NativeChatReader::axChildren(*element);
        if (NativeChatClassifier::isChatContainer(role, identifier, label)) {
            containers.push_back(Container{element, std::move(role), children});
        }
        const std::size_t room = NativeChatReader::elementsQueued - std::min(queue.size(), NativeChatReader::elementsQueued);
        queue.insert(queue.end(), children.begin(),
                     children.begin() + static_cast<std::ptrdiff_t>(std::min(room, children.size())));
    }
    return containers;
}

// A container's rows: its children, with up to three single wrappers
// (one child of a container role) taken off.
std::vector<AccessibilityElementRef> unwrappedRows(const Container& container) {
    std::vector<AccessibilityElementRef> rows = container.children;
    for (int level = 0; level < NativeChatReader::wrappersUnwrapped; ++level) {
        if (rows.size() != 1 || !rows.front() ||
            !NativeChatClassifier::containerRoles().contains(
                AccessibilityWindowWalk::plainAXString(*rows.front(), "AXRole"))) {
            break;
        }
        rows = NativeChatReader::axChildren(*rows.front());
    }
    return rows;
}

} // namespace

std::shared_ptr<NativeChatReader> NativeChatReader::make(Clock clock, ReadRows readRows) {
    return make(std::move(clock), std::move(readRows), Options());
}

std::shared_ptr<NativeChatReader> NativeChatReader::make(Clock clock, ReadRows readRows, Options options) {
    return std::shared_ptr<NativeChatReader>(new NativeChatReader(std::move(clock), std::move(readRows), std::move(options)));
}

NativeChatReader::NativeChatReader(Clock clock, ReadRows readRows, Options options)
    : clock_(clock ? std::move(clock) : Clock(&hostUptime)), readRows_(std::move(readRows)),
      options_(std::move(options)) {
    if (!options_.trusted) {
        options_.trusted = [] { return AccessibilityBusStatus::enabled(); };
    }
}

NativeChatReader::~NativeChatReader() {
    // The timer holds the reader weakly; it must not fire into nothing.
    if (const std::uint32_t timer = timer_.exchange(0); timer != 0) {
        thread().cancel(timer);
    }
}

AccessibilityThread& NativeChatReader::thread() {
    // Made on first use: a recorder that never reads a chat never connects
    // to the accessibility bus for it.
    std::call_once(threadMade_, [this] {
        if (!options_.thread) {
            options_.thread = AccessibilityThread::shared();
        }
        if (!options_.desktop) {
            options_.desktop = std::make_shared<AtspiDesktop>(options_.thread);
        }
    });
    return *options_.thread;
}

void NativeChatReader::post(std::function<void(NativeChatReader&)> work) {
    thread().post([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) {
            work(*self);
        }
    });
}

void NativeChatReader::start(Target target) {
    post([target = std::move(target)](NativeChatReader& self) {
        if (self.target_ == target) {
            return;
        }
        self.reset();
        self.target_ = target;
        const std::weak_ptr<NativeChatReader> weak = self.weak_from_this();
        auto tick = [weak] {
            if (auto reader = weak.lock()) {
                reader->poll();
            }
        };
        self.timer_ = self.thread().every(self.options_.interval, tick);
        self.poll();
    });
}

void NativeChatReader::stop(std::function<void()> completion) {
    post([completion = std::move(completion)](NativeChatReader& self) {
        self.reset();
        if (completion) {
            completion();
        }
    });
}

void NativeChatReader::observe(Outcome outcome) {
    post([outcome = std::move(outcome)](NativeChatReader& self) { self.outcome_ = outcome; });
}

void NativeChatReader::reset() {
    thread().cancel(timer_.exchange(0));
    target_.reset();
    paneOpen_ = false;
    seen_.clear();
    told_.reset();
}

void NativeChatReader::tell(const Target& target, bool read, const std::string& detail) {
    if (told_ && told_->first == read && told_->second == detail) {
        return;
    }
    told_ = std::pair(read, detail);
    if (outcome_) {
        outcome_(target, read, detail);
    }
}

void NativeChatReader::flush() { thread().flush(); }

NativeChatReader::State NativeChatReader::state() {
    std::promise<State> promise;
    std::future<State> answer = promise.get_future();
    thread().post([this, &promise] {
        promise.set_value(State{target_, timer_ != 0, paneOpen_, seen_.size()});
    });
    return answer.get();
}

void NativeChatReader::poll() {
    if (!target_) {
        return;
    }
    const Target target = *target_;
    try {
        const Meeting manifest = Archive::read(target.directory);
        if (manifest.id() != target.meetingID || manifest.state != SessionState::recording ||
            !manifest.permitsTranscription()) {
            return;
        }
    } catch (const std::exception&) {
        return;
    }

    const double now = clock_();
    miss_ = "No chat pane is open in the meeting application.";
    const std::optional<std::vector<NativeChatRow>> rows =
        readRows_ ? readRows_(target.processID) : chatRows(target.processID);
    if (!rows) {
        paneOpen_ = false;
        tell(target, false, miss_);
        return;
    }
    const bool wasOpen = paneOpen_;
    paneOpen_ = true;
    const double offset = std::max(0.0, now - target.hostStart);

    std::vector<ChatMessage> fresh;
    for (const NativeChatObservation& observation : NativeChatClassifier::messages(*rows)) {
        std::optional<ChatMessage> message =
            ChatMessage::make(target.meetingID, offset, observation.author, observation.text, observation.key,
                              target.provider, ChatMessageSource::accessibility, !wasOpen);
        if (message && !seen_.contains(message->id)) {
            fresh.push_back(std::move(*message));
        }
    }
    if (fresh.empty()) {
        tell(target, true, "The chat pane is read.");
        return;
    }
    try {
        ChatArtifacts::append(fresh, target.directory);
    } catch (const std::exception& error) {
        tell(target, false, "The chat could not be stored: " + describe(error));
        return; // offered again at the next pass
    }
    tell(target, true, "The chat pane is read.");
    if (seen_.size() < seenLimit) {
        for (const ChatMessage& message : fresh) {
            seen_.insert(message.id);
        }
    }
}

std::optional<std::vector<NativeChatRow>> NativeChatReader::chatRows(std::int32_t processID) {
    if (!options_.trusted()) {
        miss_ = "Reading other applications is turned off (the desktop's accessibility switch).";
        return std::nullopt;
    }
    AccessibilityElementRef application;
    for (const AccessibilityDesktop::Application& running : options_.desktop->applications()) {
        if (running.processID == processID) {
            application = running.element;
            break;
        }
    }
    if (!application) {
        miss_ = "The meeting application is not on the accessibility bus.";
        return std::nullopt;
    }
    const AccessibilityElement::Read windows = application->attribute("AXWindows");
    if (windows.error != axerror::success || !windows.value ||
        !std::holds_alternative<std::vector<AccessibilityElementRef>>(*windows.value)) {
        miss_ = "The meeting application's windows cannot be read on the accessibility bus.";
        return std::nullopt;
    }
    return chatRows(std::get<std::vector<AccessibilityElementRef>>(*windows.value));
}

std::optional<std::vector<NativeChatRow>> NativeChatReader::chatRows(const std::vector<AccessibilityElementRef>& windows,
                                                                     const Clock& clock) {
    const Clock now = clock ? clock : Clock(&hostUptime);
    const double start = now();
    std::vector<Container> containers = chatContainers(windows, now, start + searchBudget);
    if (containers.empty()) {
        return std::nullopt;
    }
    std::vector<Container> lists;
    std::copy_if(containers.begin(), containers.end(), std::back_inserter(lists),
                 [](const Container& container) { return isListRole(container.role); });
    if (!lists.empty()) {
        containers = std::move(lists);
    }
    containers.resize(std::min(containers.size(), containersRead));

    std::vector<NativeChatRow> result;
    for (const Container& container : containers) {
        const std::vector<AccessibilityElementRef> rows = unwrappedRows(container);
        const std::size_t first = rows.size() - std::min(rows.size(), rowsRead);
        for (std::size_t index = first; index < rows.size(); ++index) {
            if (now() >= start + readBudget) {
                return result;
            }
            if (!rows[index]) {
                continue;
            }
            std::vector<std::string> texts = rowTexts(rows[index]);
            if (texts.empty()) {
                continue;
            }
            std::string identifier = AccessibilityWindowWalk::plainAXString(*rows[index], "AXIdentifier");
            result.push_back(NativeChatRow{identifier.empty() ? std::nullopt : std::optional(std::move(identifier)),
                                           std::move(texts)});
        }
    }
    return result;
}

std::vector<std::string> NativeChatReader::rowTexts(const AccessibilityElementRef& row) {
    std::vector<std::string> texts;
    std::vector<AccessibilityElementRef> stack{row};
    std::size_t looked = 0;
    while (!stack.empty() && looked < elementsPerRow) {
        const AccessibilityElementRef element = stack.back();
        stack.pop_back();
        if (!element) {
            continue;
        }
        ++looked;
        if (AccessibilityWindowWalk::plainAXString(*element, "AXRole") == "AXStaticText") {
            std::string value = AccessibilityWindowWalk::plainAXString(*element, "AXValue");
            if (!value.empty()) {
                texts.push_back(text::firstCharacters(value, textCharacters));
            }
            continue;
        }
        const std::vector<AccessibilityElementRef> children = axChildren(*element);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return texts;
}

std::vector<AccessibilityElementRef> NativeChatReader::axChildren(const AccessibilityElement& element) {
    AccessibilityElement::Read read = element.attribute("AXChildren");
    if (read.error != axerror::success || !read.value ||
        !std::holds_alternative<std::vector<AccessibilityElementRef>>(*read.value)) {
        return {};
    }
    return std::get<std::vector<AccessibilityElementRef>>(std::move(*read.value));
}

} // namespace mirvak
