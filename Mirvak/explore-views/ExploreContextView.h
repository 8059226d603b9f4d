#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreUtterance.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;

namespace mirvak {

class ExploreCorpus;
class ExplorePlayButton;
class RecorderStore;

// The transcript lines around a moment in a card: a "Context" header with
// the moment's play button and "Open in Meeting", then `radius` lines
// before and after the moment's line of its meeting, each with its start,
// its speaker (in the accent colour for the user's own lines) and its text;
// the line holding the moment stands out on the accent's tint. A meeting
// missing from the corpus, or one without lines, shows "No transcript
// around this moment.".
class ExploreContextView : public QWidget {
    Q_OBJECT

public:
    ExploreContextView(const Theme& theme, RecorderStore& store, const ExploreCorpus& corpus, ExploreMoment moment,
                       std::int64_t radius, QWidget* parent = nullptr);

    const std::vector<ExploreUtterance>& lines() const { return lines_; }
    // One widget per line, in order; each is highlighted or not.
    const std::vector<QWidget*>& lineViews() const { return lineViews_; }
    static bool isHighlighted(const QWidget* lineView);
    ExplorePlayButton* playButton() const { return play_; }
    QPushButton* openButton() const { return open_; }
    // The placeholder when there are no lines; null otherwise.
    QLabel* placeholder() const { return placeholder_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExploreMoment moment_;
    std::vector<ExploreUtterance> lines_;
    std::vector<QWidget*> lineViews_;
    ExplorePlayButton* play_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* placeholder_ = nullptr;
};

} // namespace mirvak
