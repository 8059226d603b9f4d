#pragma once

#include "Mirvak/insights/WeeklyDigestModel.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace mirvak {

class DigestSkeleton;
class LoadingSpinner;
class OpacityFade;
class ProblemLabel;
class RecorderStore;

// The archive's Weekly Digest section: the digest of one week of recorded
// meetings, compared with the week before. A header with "Weekly digest",
// the week's range and the toolbar (Previous Week, This Week, Next Week,
// Copy Markdown, Export… and the notice), the problem banner, and the
// digest: four tiles, then the weekday chart and the application card,
// the meetings, highlights, missing transcripts or summaries and the
// meetings that could not be read; or "No meetings this week"; or the
// loading placeholder while the first digest of a week is computed.
//
// The page owns its WeeklyDigestModel and drives its loads: whenever the
// load key (the shown week, the recorder's archive revision plus its
// moments revision, the library root) differs from the last one, the
// running load is cancelled and a new one starts with the recorder's
// current listing. At 820 px or more the tiles stand in four columns and
// the charts side by side; below, two columns and the charts stacked. A
// change of width class only re-arranges the widgets it has. The header
// puts the toolbar below the title when the two do not fit on one row.
//
// Threading: GUI thread only.
class WeeklyDigestView : public QWidget {
    Q_OBJECT

public:
    // The theme to draw with, asked again whenever the page may redraw.
    using ThemeSource = std::function<Theme()>;

    // How long the notice takes to fade in or out: the length of the
    // platform's default animation.
    static constexpr std::chrono::milliseconds noticeFadeDuration{350};

    WeeklyDigestView(RecorderStore& store, ThemeSource theme, WeeklyDigestModel::Options options = {},
                     QWidget* parent = nullptr);
    ~WeeklyDigestView() override;

    WeeklyDigestModel& model() const { return *model_; }
    const Theme& theme() const { return theme_; }
    bool isWide() const { return wide_; }
    bool headerInOneRow() const { return headerInOneRow_; }
    // The key of the load last started.
    const std::optional<WeeklyDigestModel::LoadKey>& loadKey() const { return loadKey_; }
    // The key the page would load now.
    WeeklyDigestModel::LoadKey currentKey() const;
    int builds() const { return builds_; }

    QPushButton* previousWeekButton() const { return previous_; }
    QPushButton* thisWeekButton() const { return thisWeek_; }
    QPushButton* nextWeekButton() const { return next_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* exportButton() const { return export_; }
    QLabel* rangeLabel() const { return range_; }
    // The notice's row: shown from the moment the model sets a notice,
    // fading in, until it has faded out after the model cleared it.
    QWidget* noticeLabel() const { return notice_; }
    // Whether the model's notice is on the page (false while it fades out).
    bool noticePresent() const;
    double noticeOpacity() const;
    LoadingSpinner* refreshIndicator() const { return spinner_; }
    ProblemLabel* problemBanner() const { return problem_; }
    QScrollArea* scrollArea() const { return scroll_; }
    DigestSkeleton* skeleton() const { return skeleton_; }
    // The tiles, and the two chart cards, of the digest shown (empty, none).
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    QWidget* weekdayChart() const { return weekdayChart_; }
    QWidget* providerCard() const { return providerCard_; }
    // The digest's content, none while it shows no digest.
    QWidget* digestContent() const { return digestContent_; }

    // The toolbar's actions.
    void showPreviousWeek();
    void showThisWeek();
    void showNextWeek();
    void copyMarkdown();
    void exportMarkdown();

    // Brings the page up to date with the recorder and the model: starts a
    // load when the key changed, rebuilds the digest's content when the
    // shown digest, the theme or the loading placeholder changed, and
    // re-arranges it when only the width class did.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Built {
        bool built = false;
        std::uint64_t digestSerial = 0;
        bool skeleton = false;
        bool skeletonWide = false;
        Theme theme;
    };
    // The sections built for one digest. The page keeps those of the week
    // shown before, hidden, so that going back to it shows them again
    // instead of building them anew.
    struct Page {
        std::shared_ptr<const MeetingDigest> digest;
        Theme theme;
        bool wide = false;
        QWidget* content = nullptr;
        QWidget* tileGrid = nullptr;
        std::vector<QWidget*> tiles;
        QWidget* charts = nullptr;
        QWidget* weekdayChart = nullptr;
        QWidget* providerCard = nullptr;
    };
    // Takes the sections shown off the page (hidden, still children of
    // it), none when no digest is shown.
    Page takeShownPage();
    void showPage(Page page);
    // Gone from the page at once; deleted later, as the click that led
    // here may still be on its way out of a row.
    static void discard(QWidget* widget);

    void buildFrame();
    QWidget* buildHeader(QWidget* parent);
    void updateHeader();
    void arrangeHeader();
    void startLoadIfNeeded();
    void rebuildContent();
    void buildDigest(const MeetingDigest& digest);
    void arrange();

    RecorderStore& store_;
    ThemeSource themeSource_;
    Theme theme_;
    WeeklyDigestModel* model_ = nullptr;
    std::optional<WeeklyDigestModel::LoadKey> loadKey_;
    std::stop_source loadStop_;
    std::stop_source exportStop_;
    std::shared_ptr<const MeetingDigest> shownDigest_;
    Built built_;
    bool wide_ = false;
    bool headerInOneRow_ = true;
    int builds_ = 0;

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QWidget* header_ = nullptr;
    QBoxLayout* headerLayout_ = nullptr;
    QWidget* titleBlock_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QSpacerItem* headerSpace_ = nullptr;
    QLabel* range_ = nullptr;
    LoadingSpinner* spinner_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* thisWeek_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* export_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    OpacityFade* noticeFade_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QWidget* contentHolder_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    DigestSkeleton* skeleton_ = nullptr;
    QWidget* digestContent_ = nullptr;
    QWidget* tileGrid_ = nullptr;
    std::vector<QWidget*> tiles_;
    QWidget* charts_ = nullptr;
    QWidget* weekdayChart_ = nullptr;
    QWidget* providerCard_ = nullptr;
    // The theme the shown sections were built in.
    Theme pageTheme_;
    Page kept_;
};

} // namespace mirvak
