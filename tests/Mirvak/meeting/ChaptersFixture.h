/*
 * Builds a chapters panel whose surroundings the test drives by hand: the player's state, the
 * clock's ticks and the moment a load may finish. Speaking a script saves a transcript in the
 * meeting folder and returns it, ready to be handed to the panel. By default the panel's load is
 * counted and sent through the gate, and its callbacks append what was loaded or played to lists
 * on the fixture. Those callbacks point back at the fixture, so a panel must not outlive it.
 */
#pragma once

#include "Mirvak/meeting/ChapterPlaybackTracker.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/support/ChapterScripts.h"

#include <functional>
#include <optional>
#include <vector>

namespace mirvak::test {

// A player whose readiness and playhead the test sets.
class ScriptedChapterPlayer : public ChapterPlaybackTracker::Player {
public:
    bool ready = true;
    std::optional<double> time = 0;

    bool isReadyToPlay() const override { return ready; }
    std::optional<double> currentTime() const override { return time; }
};

// The half-second clock, ticked by the test.
class ManualTicker : public ChapterPlaybackTracker::Ticker {
public:
    // Lives outside the ticker because the panel takes ownership of the ticker; through the shared
    // pointer the test still reaches the callback and the counters.
    struct State {
        bool active = false;
        int starts = 0;
        // Empty before the first start and after a stop; calling it then throws
        // `std::bad_function_call`.
        std::function<void()> tick;
    };

    explicit ManualTicker(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // The interval is ignored: a tick happens when the test calls the stored function. A second
    // start without a stop replaces the callback and raises `starts` to 2.
    void start(std::chrono::milliseconds, std::function<void()> tick) override {
        state_->active = true;
        ++state_->starts;
        state_->tick = std::move(tick);
    }
    void stop() override {
        state_->active = false;
        state_->tick = nullptr;
    }
    bool isActive() const override { return state_->active; }

private:
    std::shared_ptr<State> state_;
};

// The meeting of `MeetingFixture`, eight minutes long, whose microphone
// says the budget-then-hiring script; the chapters panel over the real
// catalog service, its load held at a gate while the test wants.
class ChaptersFixture : public MeetingFixture {
protected:
    void SetUp() override {
        MeetingFixture::SetUp();
        Meeting meeting = Archive::read(folder);
        for (Segment& segment : meeting.segments) {
            segment.duration = 480;
        }
        Archive::save(meeting, folder);
    }

    // A parent makes the document a user correction of that revision. The default creation time is
    // the same for all documents, so a test that depends on which is newer has to pass its own.
    TranscriptDocument speak(const std::string& revision, std::vector<std::string> lines,
                             std::optional<std::string> parent = std::nullopt, double createdAt = 1.74e9) const {
        TranscriptDocument document(revision, id, "mic/main", "model", "en", chapterScriptUtterances(lines));
        document.createdAt = Date{createdAt};
        if (parent) {
            document.parentVersionID = parent;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        }
        TranscriptArtifacts::save(document, folder);
        return document;
    }
    TranscriptDocument speakScript(const std::string& revision = "R1") const {
        return speak(revision, chapterScriptLines(englishChapterScript));
    }

    // The real service's requests, the load passing `gate`.
    MeetingChaptersView::Service gatedService() {
        MeetingChaptersView::Service calls = MeetingChaptersView::Service::of(service);
        // Copied before the member is replaced, so the wrapper calls the real load and not itself.
        auto load = calls.chapters;
        calls.chapters = [this, load](const ArchiveEntry& entry, std::vector<TranscriptDocument> transcripts,
                                      std::stop_token stop) {
            ++chapterCalls;
            // The inner lambda copies its arguments, so they are still valid if the gate runs it
            // after this call has returned.
            return gate.pass([=] { return load(entry, transcripts, stop); });
        };
        return calls;
    }

    // Passing `calls` bypasses both the gate and the `chapterCalls` count.
    std::unique_ptr<MeetingChaptersView> panel(std::vector<TranscriptDocument> transcripts,
                                               std::optional<MeetingChaptersView::Service> calls = std::nullopt,
                                               Theme theme = {}) {
        MeetingChaptersView::Callbacks callbacks;
        callbacks.chaptersLoaded = [this](const std::vector<MeetingChapter>& chapters) { loaded.push_back(chapters); };
        callbacks.play = [this](const MeetingChapter& chapter) { played.push_back(chapter.id); };
        auto view = std::make_unique<MeetingChaptersView>(
            theme, entry(), calls ? *calls : gatedService(), std::move(transcripts), player, true,
            std::move(callbacks), std::make_unique<ManualTicker>(ticks));
        view->resize(640, 600);
        return view;
    }

    ScriptedChapterPlayer player;
    std::shared_ptr<ManualTicker::State> ticks = std::make_shared<ManualTicker::State>();
    Gate<MeetingChapterSnapshot> gate;
    int chapterCalls = 0;
    std::vector<std::vector<MeetingChapter>> loaded;
    std::vector<std::string> played;
};

} // namespace mirvak::test
