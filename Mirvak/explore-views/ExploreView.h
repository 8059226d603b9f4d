#pragma once

#include "Mirvak/explore/ExploreFeature.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace mirvak {

class LoadingSpinner;
class ProblemLabel;
class RecorderStore;
struct ExploreSnapshot;

// The Explore screen of the main window, one for all its pages: a header
// naming the page (symbol, title, subtitle) with how much of the library is
// transcribed, a problem banner, a line, and the page, or the loading view
// until the first snapshot exists. It shows the page of the store's archive
// section and follows it on every change of the store; a page switch stops
// the clip player and never reloads. Under the banner it lists what the
// snapshot could not read of single meetings (their corpus problems).
//
// It builds nothing itself: it asks the store's Explore model to load for
// the load key (archive revision, moments revision, number of entries, the
// start of today), and the model skips a key it has. It asks when shown,
// when the key changes while shown, and when the archive is presented
// again. Hiding the screen stops the clip player. GUI thread only.
class ExploreView : public QWidget {
    Q_OBJECT

public:
    using ThemeSource = std::function<Theme()>;

    ExploreView(RecorderStore& store, ThemeSource theme, QWidget* parent = nullptr);
    ~ExploreView() override;

    // The page shown.
    ExploreFeature feature() const { return feature_; }
    // The load key of the store's present state.
    std::string loadKey() const;
    // Redraws from the store and its Explore model, loading when the key
    // changed while shown (normally on their changes).
    void refresh();

    // "Reading 3 meetings…": always plural, the number as the locale
    // writes it.
    static std::string loadingText(std::size_t entryCount);
    // "3 of 5 meetings transcribed", the numbers as the locale writes them.
    static std::string transcribedText(std::int64_t transcribed, std::int64_t meetings);
    // The model's problem, else the clip player's; none when neither has
    // one (an empty text counts as none).
    static std::optional<std::string> bannerText(const std::optional<std::string>& modelProblem,
                                                 const std::optional<std::string>& clipProblem);

    QWidget* header() const { return header_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // The counts line with its spinner; hidden without a snapshot.
    QWidget* countsRow() const { return countsRow_; }
    QLabel* countsLabel() const { return counts_; }
    LoadingSpinner* countsSpinner() const { return countsSpinner_; }
    ProblemLabel* banner() const { return banner_; }
    // One line per meeting document the snapshot could not read
    // ("<meeting title>: <problem>"), under the banner; hidden when every
    // meeting read in full.
    QWidget* readProblemsRow() const { return readProblemsRow_; }
    std::vector<ProblemLabel*> readProblems() const;
    QWidget* loadingView() const { return loadingView_; }
    QLabel* loadingLabel() const { return loadingLabel_; }
    // The page widget; null while the loading view is shown.
    QWidget* page() const { return page_; }
    QStackedWidget* pageArea() const { return pages_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void updateHeader();
    void updatePage();
    void showReadProblems(const std::vector<std::string>& problems);

    RecorderStore& store_;
    ThemeSource theme_;
    ExploreFeature feature_;
    // The key last asked for while shown.
    std::optional<std::string> requestedKey_;
    bool archivePresented_ = false;

    QWidget* header_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* countsRow_ = nullptr;
    QLabel* counts_ = nullptr;
    LoadingSpinner* countsSpinner_ = nullptr;
    QWidget* bannerRow_ = nullptr;
    ProblemLabel* banner_ = nullptr;
    QWidget* readProblemsRow_ = nullptr;
    QVBoxLayout* readLines_ = nullptr;
    std::vector<std::string> shownReadProblems_;
    QStackedWidget* pages_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    QWidget* page_ = nullptr;
    // What `page_` was made for.
    std::shared_ptr<const ExploreSnapshot> pageSnapshot_;
    ExploreFeature pageFeature_;
};

} // namespace mirvak
