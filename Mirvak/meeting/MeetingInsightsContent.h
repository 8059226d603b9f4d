#pragma once

#include <QWidget>

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/MeetingInsights.h"

#include <functional>

class QLabel;
class QPushButton;

namespace mirvak {

class FillerChips;

// The body of the "Insights" section for one meeting's statistics: the
// note on what was measured, the talk-share bar, the participant table
// (colour, name, talk time, share, pace), the tiles (longest monologue
// with "Play", questions, interruptions, silence) in columns at least 220
// points wide, and, when the user's microphone has a transcript, the
// filler words. Texts come from MeetingInsightsContentRules.
//
// Threading: GUI thread only.
class MeetingInsightsContent : public QWidget {
    Q_OBJECT

public:
    using Play = std::function<void(double offset)>;

    MeetingInsightsContent(Theme theme, MeetingInsights insights, Play play, QWidget* parent = nullptr);

    const MeetingInsights& insights() const { return insights_; }

    // Pieces, for tests and the real-window checks; none when not shown.
    QLabel* note() const { return note_; }
    QWidget* talkShareBar() const { return bar_; }
    QLabel* youSpokeLabel() const { return youSpoke_; }
    QWidget* participantTable() const { return table_; }
    QPushButton* playButton() const { return play_; }
    QLabel* tileDetail(const char* title) const;
    QWidget* fillerBlock() const { return fillerBlock_; }
    QLabel* fillerRateLabel() const { return fillerRate_; }
    QLabel* noFillersLabel() const { return noFillers_; }
    FillerChips* chips() const { return chips_; }

private:
    QWidget* buildTalkShare();
    QWidget* buildTable();
    QWidget* buildTiles();
    QWidget* buildFillers();
    QWidget* tile(const char* title, const char* symbol, QWidget* detail, QWidget* parent);

    Theme theme_;
    MeetingInsights insights_;
    Play play_callback_;

    QLabel* note_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* youSpoke_ = nullptr;
    QWidget* table_ = nullptr;
    QPushButton* play_ = nullptr;
    QWidget* fillerBlock_ = nullptr;
    QLabel* fillerRate_ = nullptr;
    QLabel* noFillers_ = nullptr;
    FillerChips* chips_ = nullptr;
};

} // namespace mirvak
