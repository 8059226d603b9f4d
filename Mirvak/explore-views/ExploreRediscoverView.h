#pragma once

#include "Mirvak/explore-views/ExploreRediscoverRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreRediscovery.h"
#include "MirvakCore/explore/Rediscover.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ArchiveEmptyStateView;
class ExploreCardTransition;
class RecorderStore;
struct ExploreSnapshot;

// The Rediscover page of Explore: today's review session, one spaced-review
// card at a time (answered with the buttons or the keys 1, 2 and 3; Space
// plays the card's moment in the Explore clip player, Return opens it),
// with the daily limit and "Keep Going"; today's pick; the meetings of
// this day in earlier months; and the cards coming back later.
//
// The board is built on the GUI thread from the snapshot and the user's
// stored review state when the page is first shown, when a snapshot of
// another build time arrives, and after every answer; nothing else
// rebuilds it. An answer is written to the Explore user state and saved
// before that rebuild, and registers no undo step. The counter, Keep Going
// and the open groups live as long as the page: the Explore screen makes
// the page anew each time it is chosen.
class ExploreRediscoverView : public QWidget {
    Q_OBJECT

public:
    using Card = ExploreRediscovery::Card;
    using Clock = std::function<double()>;

    // `animationClock` samples the card's move (the frame clock's when
    // none).
    ExploreRediscoverView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                          QWidget* parent = nullptr, Clock animationClock = {});
    ~ExploreRediscoverView() override;

    // A newer snapshot: rebuilt when its build time differs (and the page
    // is shown, once its inputs are prepared); the counter and Keep Going
    // stay.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Draws the card and the memories on show in `theme`, without
    // motion; the session stays.
    void setTheme(const Theme& theme);
    // The board again from the snapshot's prepared inputs and the stored
    // review state; nothing before the inputs have come.
    void rebuild();
    // Answers `card`: stops the clip, stores the next review state, saves,
    // counts the answer and rebuilds.
    void review(const Card& card, Rediscover::Outcome outcome);
    // The done card's button: past the daily limit for the rest of the
    // visit.
    void keepGoing();
    // Space: plays the current card's moment, or stops it.
    void togglePlayback();
    // Return: opens the current card's moment in its meeting.
    void openCurrent();

    const std::optional<ExploreRediscovery>& rediscovery() const { return rediscovery_; }
    std::int64_t reviewedThisVisit() const { return reviewedThisVisit_; }
    bool keepsGoing() const { return keepGoing_; }
    ExploreRediscoverRules::Session session() const;
    // The card shown; none while the done card is (or nothing is built).
    const Card* currentCard() const;

    // The parts, for tests and the host.
    QScrollArea* scrollArea() const { return scroll_; }
    QLabel* counterLabel() const { return counter_; }
    QProgressBar* progressBar() const { return progress_; }
    ExploreCardTransition* transition() const { return transition_; }
    // The done card's content; null while a card shows.
    ArchiveEmptyStateView* doneView() const { return done_; }
    // The current card's rows; null while the done card shows.
    QLabel* reviewsLabel() const { return reviews_; }
    QPushButton* stillRelevantButton() const { return stillRelevant_; }
    QPushButton* resolvedButton() const { return resolved_; }
    QPushButton* notNowButton() const { return notNow_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* openButton() const { return open_; }
    QWidget* spotlight() const { return spotlight_; }
    QLabel* spotlightOverview() const { return spotlightOverview_; }
    QToolButton* onThisDayToggle() const { return onThisDayToggle_; }
    QWidget* onThisDayContent() const { return onThisDayContent_; }
    // "Nothing recorded on …"; null when there are memories.
    QLabel* onThisDayPlaceholder() const { return onThisDayPlaceholder_; }
    // The overview lines of the on-this-day rows, one per row (null where
    // a row has none).
    const std::vector<QLabel*>& onThisDayOverviews() const { return onThisDayOverviews_; }
    // Null while nothing is upcoming.
    QToolButton* upcomingToggle() const { return upcomingToggle_; }
    QWidget* upcomingContent() const { return upcomingContent_; }
    const std::vector<QShortcut*>& shortcuts() const { return shortcuts_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    // Asks the model for the snapshot's prepared inputs; the answer
    // rebuilds the board unless a newer request was made meanwhile.
    void requestInputs();
    void makeBoard();
    // Everything below the session from the board, and the session's
    // header and card; `animated` moves a new card in.
    void present(bool animated);
    void presentHeader(const ExploreRediscoverRules::Session& session);
    void presentCard(const ExploreRediscoverRules::Session& session, bool animated);
    QWidget* makeCard(const Card& card);
    QWidget* makeDoneCard(const ExploreRediscoverRules::Session& session);
    void presentSpotlight();
    void presentOnThisDay();
    void presentUpcoming();
    void answerKey(int key);
    void clearCardParts();

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    Clock animationClock_;
    std::optional<ExploreRediscovery> rediscovery_;
    std::int64_t reviewedThisVisit_ = 0;
    bool keepGoing_ = false;
    bool showsOnThisDay_ = true;
    bool showsUpcoming_ = false;
    // The build time of the snapshot whose inputs were asked for last, and
    // that request's number.
    std::optional<double> requestedFor_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<const Rediscover::Prepared> inputs_;
    // What the card place shows: the card's key, or empty for the done
    // card; none before the first presentation.
    std::optional<std::string> shownKey_;
    // What the sections below the session show; none before the first.
    std::optional<std::optional<ExploreRediscovery::Memory>> shownSpotlight_;
    std::optional<std::vector<ExploreRediscovery::Memory>> shownOnThisDay_;

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QWidget* sessionBlock_ = nullptr;
    QLabel* counter_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ExploreCardTransition* transition_ = nullptr;
    ArchiveEmptyStateView* done_ = nullptr;
    QLabel* reviews_ = nullptr;
    QPushButton* stillRelevant_ = nullptr;
    QPushButton* resolved_ = nullptr;
    QPushButton* notNow_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* open_ = nullptr;
    QWidget* spotlight_ = nullptr;
    QLabel* spotlightOverview_ = nullptr;
    QWidget* onThisDay_ = nullptr;
    QToolButton* onThisDayToggle_ = nullptr;
    QWidget* onThisDayContent_ = nullptr;
    QLabel* onThisDayPlaceholder_ = nullptr;
    std::vector<QLabel*> onThisDayOverviews_;
    QWidget* upcoming_ = nullptr;
    QToolButton* upcomingToggle_ = nullptr;
    QWidget* upcomingContent_ = nullptr;
    std::vector<QShortcut*> shortcuts_;
};

} // namespace mirvak
