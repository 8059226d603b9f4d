#pragma once

#include <QWidget>

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/llm/SummaryDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ReviewSection;

// A meeting's summary revisions, one at a time, in a card titled with
// `heading` ("Meeting notes" in the review, "Speaker notes" for a speaker):
// the "Summary revision" picker, then the shown revision's title, in
// speaker-scoped mode the notice that it was written from an older input,
// the caution, the overview and the topics, decisions, action items and
// open questions, each statement with one play button per cited passage,
// and the "Versions and provenance" lines behind a disclosure arrow,
// closed at first.
//
// The only state is the chosen revision's id: each time the view comes on
// screen it becomes the newest (last) revision's, and it follows a new
// newest revision while shown; otherwise only the picker changes it. An id
// that no longer matches shows the newest. A citation's button calls
// `play` with the citation and does nothing else.
class SummaryReviewView : public QWidget {
    Q_OBJECT

public:
    using Play = std::function<void(const SummaryCitation&)>;

    SummaryReviewView(Theme theme, std::vector<SummaryDocument> summaries, Play play, std::string heading,
                      bool speakerScoped = false, std::optional<std::string> currentInputFingerprint = std::nullopt,
                      QWidget* parent = nullptr);

    // New values redraw; equal values change nothing.
    void setSummaries(const std::vector<SummaryDocument>& summaries);
    void setCurrentInputFingerprint(const std::optional<std::string>& fingerprint);
    void setTheme(const Theme& theme);

    const std::vector<SummaryDocument>& summaries() const { return summaries_; }
    const std::string& selectedID() const { return selectedID_; }
    // The revision on show; none without summaries.
    const SummaryDocument* shownSummary() const;

    // Pieces, for tests and the real-window checks.
    ReviewSection* section() const { return section_; }
    QComboBox* picker() const { return picker_; }
    // Absent while no revision is shown.
    QLabel* titleLabel() const { return title_; }
    QWidget* outdatedNotice() const { return notice_; }
    QToolButton* provenanceToggle() const { return provenanceToggle_; }
    QWidget* provenance() const { return provenance_; }
    const std::vector<QPushButton*>& citationButtons() const { return citations_; }
    // How often the shown revision was laid out (equal values build
    // nothing).
    int builds() const { return builds_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void select(const std::string& id);
    void fillPicker();
    void syncPicker();
    void rebuildContent();
    QWidget* statementRow(const SummaryClaim& claim, QWidget* parent);

    Theme theme_;
    std::vector<SummaryDocument> summaries_;
    Play play_;
    std::string heading_;
    bool speakerScoped_ = false;
    std::optional<std::string> currentInputFingerprint_;
    std::string selectedID_;
    bool onScreen_ = false;
    bool provenanceOpen_ = false;
    int builds_ = 0;

    ReviewSection* section_ = nullptr;
    QComboBox* picker_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* notice_ = nullptr;
    QToolButton* provenanceToggle_ = nullptr;
    QWidget* provenance_ = nullptr;
    std::vector<QPushButton*> citations_;
};

} // namespace mirvak
