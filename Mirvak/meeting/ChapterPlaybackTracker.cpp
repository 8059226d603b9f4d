/*
 * Follows a player by sampling its time on a ticker and turns each sample into a chapter ID,
 * emitting a signal only when that ID changes. `update` starts, keeps or ends the observation, and
 * `stop` retires it by drawing a new observation ID, which queued samples compare with their own.
 * A tick does not read the player itself; it posts a call that does so later.
 */
#include "Mirvak/meeting/ChapterPlaybackTracker.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace mirvak {

namespace {

class TimerTicker : public ChapterPlaybackTracker::Ticker {
public:
    void start(std::chrono::milliseconds every, std::function<void()> tick) override {
        // Connections add up, so a restart without this would run the earlier callback as well.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
        timer_.start(every);
    }
    void stop() override {
        timer_.stop();
        timer_.disconnect();
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

ChapterPlaybackTracker::Player::~Player() = default;
ChapterPlaybackTracker::Ticker::~Ticker() = default;

ChapterPlaybackTracker::ChapterPlaybackTracker(std::unique_ptr<Ticker> ticker, QObject* parent)
    : QObject(parent), ticker_(ticker ? std::move(ticker) : std::make_unique<TimerTicker>()) {}

ChapterPlaybackTracker::~ChapterPlaybackTracker() {
    // Unlike `stop`, this leaves the current chapter alone and emits nothing during destruction.
    ticker_->stop();
}

void ChapterPlaybackTracker::update(const Player& player, std::vector<MeetingChapter> chapters, bool available) {
    chapters_ = std::move(chapters);
    if (!available || chapters_.empty()) {
        stop();
        return;
    }
    // With the same player still ticking, only the chapters may be new, so the ticker keeps its
    // rhythm.
    if (&player == player_ && ticker_->isActive()) {
        refreshCurrentChapter();
        return;
    }
    // Clears the old chapter and draws a new ID, so it has to come before the generation is read
    // below.
    stop();
    player_ = &player;
    // The tick only queues a sample: one taken after a stop or a change of
    // player belongs to an older generation and is dropped.
    const Uuid generation = observationID_;
    QPointer<ChapterPlaybackTracker> self(this);
    ticker_->start(interval, [self, generation] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation] {
                if (self && self->observationID_ == generation) {
                    self->refreshCurrentChapter();
                }
            },
            Qt::QueuedConnection);
    });
    refreshCurrentChapter();
}

void ChapterPlaybackTracker::stop() {
    observationID_ = Uuid::random();
    ticker_->stop();
    player_ = nullptr;
    setCurrentChapterID(std::nullopt);
}

void ChapterPlaybackTracker::refreshCurrentChapter() {
    // A player that is not ready keeps the last chapter; a ready one that reports no time clears
    // it below.
    if (!player_ || !player_->isReadyToPlay()) {
        return;
    }
    const std::optional<double> time = player_->currentTime();
    const std::optional<std::size_t> index = time ? chapterIndex(chapters_, *time) : std::nullopt;
    setCurrentChapterID(index ? std::optional<std::string>(chapters_[*index].id) : std::nullopt);
}

void ChapterPlaybackTracker::setCurrentChapterID(std::optional<std::string> id) {
    if (id == currentChapterID_) {
        return;
    }
    currentChapterID_ = std::move(id);
    emit currentChapterChanged();
}

} // namespace mirvak
