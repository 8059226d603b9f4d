#pragma once

#include <QWidget>

#include "Mirvak/catalog/MeetingSentiment.h"
#include "Mirvak/ui/Theme.h"

#include <functional>
#include <vector>

class QPushButton;

namespace mirvak {

class ReviewSection;

// The review's "Sentiment signals" section: the caveat, any problem met
// reading the meeting's sentiment files, and, with a summary, the meeting's
// average valence on a gauge beside one count per signal, one row per
// speaker (name, dominant signal, speaking time, gauge), the flagged
// moments as rows that play the moment, and the note when voice analysis
// was unavailable. It computes nothing about sentiment; every figure comes
// from the summary the review loaded.
//
// It holds no state beyond what it is handed: new values rebuild the
// section, equal values change nothing. Clicking a moment calls `play` once
// with it, on the GUI thread, and does nothing else.
class SentimentReviewView : public QWidget {
    Q_OBJECT

public:
    using Play = std::function<void(const SentimentMeetingSummary::Moment&)>;

    SentimentReviewView(Theme theme, MeetingSentiment sentiment, Play play, QWidget* parent = nullptr);

    void setSentiment(const MeetingSentiment& sentiment);
    void setTheme(const Theme& theme);
    const MeetingSentiment& sentiment() const { return sentiment_; }
    const Theme& theme() const { return theme_; }

    // Pieces, for tests and the real-window checks.
    ReviewSection* section() const { return section_; }
    // The flagged moments' rows, in the summary's order.
    const std::vector<QPushButton*>& momentButtons() const { return moments_; }
    // How often the section was built (equal values build nothing).
    int builds() const { return builds_; }

private:
    void rebuild();

    Theme theme_;
    MeetingSentiment sentiment_;
    Play play_;
    ReviewSection* section_ = nullptr;
    std::vector<QPushButton*> moments_;
    int builds_ = 0;
};

} // namespace mirvak
