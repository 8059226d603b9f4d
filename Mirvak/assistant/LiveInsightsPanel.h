#pragma once

#include "Mirvak/assistant/LiveInsightsSource.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class LiveInsightRow;

// The live insights: a status line (state, engine, Refresh), a problem line
// and the sections Suggested questions, Inconsistencies and Follow-ups.
// Shown with a header and a tinted background in the recording workspace,
// bare in the floating window. Every decision comes from
// `LiveInsightsPresentation`; the panel rebuilds itself from the source's
// state on each change and rewrites "Updated …" every 15 seconds. GUI
// thread only.
class LiveInsightsPanel : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    LiveInsightsPanel(LiveInsightsSource& source, bool showsHeader, QWidget* parent = nullptr, Clock clock = {});

    // Reads the source again.
    void rebuild();

    QLabel* stateLabel() const { return state_; }
    QLabel* engineLabel() const { return engine_; }
    QLabel* problemLabel() const { return problem_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* copyAllButton() const { return copyAll_; }
    // The title, empty text and rows of section 0 (questions), 1
    // (inconsistencies) or 2 (follow-ups).
    QLabel* sectionTitle(int section) const { return sections_[static_cast<std::size_t>(section)].title; }
    QLabel* sectionEmptyText(int section) const { return sections_[static_cast<std::size_t>(section)].empty; }
    std::vector<LiveInsightRow*> rows(int section) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct SectionWidgets {
        QLabel* title = nullptr;
        QLabel* empty = nullptr;
        QVBoxLayout* rows = nullptr;
    };

    void updateStateLine();
    static void copyText(const std::string& text);

    LiveInsightsSource& source_;
    bool showsHeader_;
    Clock clock_;
    LiveInsightsPanelState current_;
    bool built_ = false;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* engine_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* problem_ = nullptr;
    QToolButton* copyAll_ = nullptr;
    std::vector<SectionWidgets> sections_;
    QTimer* relativeTimer_ = nullptr;
};

} // namespace mirvak
