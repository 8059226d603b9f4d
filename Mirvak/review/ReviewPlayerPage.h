#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/recorder/MomentReviewRequest.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace mirvak {

class ProblemLabel;
class RecorderStore;
class RecordingPlayerView;
class ReviewPlaybackModel;
class ReviewPlaybackSpeedControls;

// The review page of one meeting as the main window shows it until the
// full review screen takes its place: below the window's header with the
// meeting's title, its player, the speed and silence row and the player's
// problem.
//
// The playback model is activated when the page first appears (with the
// store's pending playback or moment request, else the remembered
// position) and deactivated when it goes away, which saves the position.
// Later playback and moment requests of the store reach the model as they
// arrive.
class ReviewPlayerPage : public QWidget {
    Q_OBJECT

public:
    // `fillerFolder` empty: the user's cache folder.
    ReviewPlayerPage(RecorderStore& store, const ArchiveEntry& entry, QWidget* parent = nullptr,
                     std::filesystem::path fillerFolder = {});
    ~ReviewPlayerPage() override;

    ReviewPlaybackModel& playback() const { return *playback_; }
    RecordingPlayerView& playerView() const { return *playerView_; }
    ReviewPlaybackSpeedControls& speedControls() const { return *speedControls_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    void refresh();

    RecorderStore& store_;
    ArchiveEntry entry_;
    std::unique_ptr<PlayerItemAssembly> assembly_;
    ReviewPlaybackModel* playback_ = nullptr;
    RecordingPlayerView* playerView_ = nullptr;
    ReviewPlaybackSpeedControls* speedControls_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    std::optional<PlaybackRequest> lastRequest_;
    std::optional<MomentReviewRequest> lastMomentRequest_;
};

} // namespace mirvak
