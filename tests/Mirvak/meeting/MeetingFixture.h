#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/meeting/MarkedMomentsView.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace mirvak::test {

// A real library with one finished meeting: the meeting's audio and a
// microphone recorded for the first two minutes, its moments in
// `moments.json` and, when asked, a transcript of the microphone.
class MeetingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Meeting meeting("Launch review", 0,
                        {Source{"application_audio", "Application audio", "audio"},
                         Source{"mic/main", "Built-in microphone", "microphone"}},
                        std::string("mic/main"));
        meeting.state = SessionState::finalized;
        folder = Archive(root()).create(meeting);
        Meeting created = Archive::read(folder);
        created.segments = {Segment{"S1", "application_audio", "a.mov", 0, 120, 0, std::string(64, '0')},
                            Segment{"S2", "mic/main", "m.mov", 0, 120, 0, std::string(64, '0')}};
        Archive::save(created, folder);
        id = created.id();
    }

    std::filesystem::path root() const { return temporary.path() / "Library"; }
    ArchiveEntry entry() const { return ArchiveEntry(folder, Archive::read(folder)); }
    void store(const std::vector<MomentMarker>& moments) const { MomentArtifacts::save(moments, folder, id); }
    std::vector<MomentMarker> stored() const { return MomentArtifacts::load(folder, id); }
    // Utterances of the microphone, each two seconds long.
    void transcribe(const std::vector<std::pair<double, std::string>>& said) const {
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            utterances.push_back({"u" + std::to_string(i), said[i].first, said[i].first + 2, said[i].second,
                                  std::nullopt, std::nullopt});
        }
        TranscriptDocument document("T1", id, "mic/main", "whisper-small", "en", utterances);
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, folder);
    }

    TemporaryFolder temporary;
    std::filesystem::path folder;
    std::string id;
    CatalogService service{Archive(root())};
};

// Calls held back until the test lets them go, each then answered by the
// real service: loads in flight can be overtaken, and what shows meanwhile
// can be looked at.
template <class T>
class Gate {
public:
    bool closed = false;

    std::future<T> pass(std::function<std::future<T>()> call) {
        if (!closed) {
            return call();
        }
        held_.push_back({std::promise<T>(), std::move(call)});
        return held_.back().promise.get_future();
    }
    std::size_t held() const { return held_.size(); }
    // Answers the held call `index` (0: the oldest) with the real result.
    void release(std::size_t index = 0) {
        auto& call = held_.at(index);
        std::future<T> real = call.body();
        try {
            if constexpr (std::is_void_v<T>) {
                real.get();
                call.promise.set_value();
            } else {
                call.promise.set_value(real.get());
            }
        } catch (...) {
            call.promise.set_exception(std::current_exception());
        }
        held_.erase(held_.begin() + std::ptrdiff_t(index));
    }

private:
    struct Held {
        std::promise<T> promise;
        std::function<std::future<T>()> body;
    };
    std::deque<Held> held_;
};

inline void useScheme(Theme::Scheme scheme) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
}

inline void saveArtifact(QWidget& widget, const std::string& name) {
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

} // namespace mirvak::test
