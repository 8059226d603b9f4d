#pragma once

#include <QWidget>

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/MeetingInsights.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class MeetingInsightsContent;
class MeetingInsightsService;
class ProblemLabel;
class ReviewSection;

// The review's "Insights" section: the speaking statistics of the meeting
// from the transcripts the review holds, computed by the application's
// insights service. It shows the section when the statistics have speech,
// the failure line when the service failed, and nothing otherwise (also
// while loading: no placeholder).
//
// The load is keyed by the meeting's id and the ids of the transcripts: it
// runs while the view is shown, a new key cancels the running load and
// starts again, and the section on screen stays until the new answer
// replaces it. A cancelled load changes nothing.
//
// Threading: GUI thread only; the service answers on its executor and the
// answer comes back through `continueOnGuiThread`.
class MeetingInsightsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Insights";
    static constexpr const char* symbol = "chart.bar.xaxis";
    static constexpr const char* problemPrefix = "Insights could not be calculated: ";

    using Load = std::function<std::future<std::optional<MeetingInsights>>(
        const Meeting&, const std::vector<TranscriptDocument>&, std::stop_token)>;
    using Play = std::function<void(double offset)>;

    // The service's request unless a test scripts it.
    static Load of(std::shared_ptr<MeetingInsightsService> service);

    MeetingInsightsView(Theme theme, Meeting meeting, std::vector<TranscriptDocument> transcripts, Load load,
                        Play play, QWidget* parent = nullptr);
    ~MeetingInsightsView() override;

    // What the review hands in as it changes; a new key reloads.
    void setInputs(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts);
    void setTheme(const Theme& theme);

    const std::optional<MeetingInsights>& insights() const { return insights_; }
    const std::optional<std::string>& problem() const { return problem_; }
    int loadRuns() const { return loadRuns_; }

    // Pieces, for tests and the real-window checks; none while not shown.
    ReviewSection* section() const { return section_; }
    MeetingInsightsContent* content() const { return content_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<std::string> loadKey() const;
    void startLoad();
    void cancelLoad();
    void refresh();

    Theme theme_;
    Meeting meeting_;
    std::vector<TranscriptDocument> transcripts_;
    Load load_;
    Play play_;

    std::optional<MeetingInsights> insights_;
    std::optional<std::string> problem_;
    std::optional<std::vector<std::string>> runningKey_;
    std::stop_source stop_;
    std::uint64_t generation_ = 0;
    int loadRuns_ = 0;

    // What the section shows, to build it again only when that changed.
    std::optional<std::pair<MeetingInsights, Theme>> shown_;
    ReviewSection* section_ = nullptr;
    MeetingInsightsContent* content_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
};

} // namespace mirvak
