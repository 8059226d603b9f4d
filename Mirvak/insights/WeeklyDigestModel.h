#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>
#include <QPointer>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/insights/WeeklyDigestService.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/locid.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

class QClipboard;
class QWidget;

namespace mirvak {

class NoticeTimers;
class QtNoticeTimers;

// The state behind the weekly digest page: the period shown, its digest
// once computed (cached per period for one revision of one library), a
// load in progress, the last failure of a load or an export, a short
// notice that clears itself 3 s after it was last set, and an export in
// progress. The page reads the fields, calls the operations and drives
// the loads (one per LoadKey, cancelled through its stop token when the
// key changes or the page goes).
//
// Loads run on the WeeklyDigestService of the library root; their result
// is applied back on the GUI thread only while it is still what the model
// shows: a result of an older revision is neither cached nor shown, a
// failure for a period no longer shown sets no problem, and cancellation is
// never reported. Every setter that changes an observed field emits
// changed(); setting a field to the value it holds emits nothing, except
// the digest, whose every assignment notifies.
//
// Threading: GUI thread only.
class WeeklyDigestModel : public QObject {
    Q_OBJECT

public:
    // What one load is for: the period, the library's revision (the
    // recorder's archive revision plus its moments revision) and the root.
    struct LoadKey {
        MeetingDigestPeriod period;
        std::int64_t revision = 0;
        std::filesystem::path archiveRoot;
        bool operator==(const LoadKey&) const = default;
    };

    using Clock = std::function<Date()>;
    using DestinationChosen = std::function<void(std::optional<std::filesystem::path>)>;
    // Asked for the export's destination instead of the save dialog,
    // given the proposed file name; answers once, none to give up.
    using ChooseDestination = std::function<void(const std::string& filename, DestinationChosen done)>;

    struct Options {
        // By default the user's calendar and locale, and the current date.
        std::optional<ZonedCalendar> calendar;
        std::optional<icu::Locale> locale;
        Clock now;
        // The notice's timer; by default single-shot Qt timers.
        NoticeTimers* timers = nullptr;
        // The save dialog's maker (Qt's own dialog in the tests); the
        // dialog stands over `dialogParent`.
        MeetingExportSavePanel::MakePanel makePanel;
        QWidget* dialogParent = nullptr;
        ChooseDestination chooseDestination;
        // Handed to every service the model makes (tests watch the loader
        // and change an export's destination while it is written).
        WeeklyDigestService::Loader loader;
        WeeklyDigestService::Written written;
    };

    static constexpr std::chrono::milliseconds noticeDuration{3000};

    explicit WeeklyDigestModel(QObject* parent = nullptr);
    explicit WeeklyDigestModel(Options options, QObject* parent = nullptr);
    ~WeeklyDigestModel() override;

    // Observed state.
    const MeetingDigestPeriod& period() const { return period_; }
    const std::optional<MeetingDigest>& digest() const { return digest_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool isExporting() const { return isExporting_; }
    // Grows with every assignment of the digest, so that a view rebuilds
    // the digest's sections only when they may differ.
    std::uint64_t digestSerial() const { return digestSerial_; }

    // Constants.
    const ZonedCalendar& calendar() const { return calendar_; }
    const icu::Locale& locale() const { return locale_; }
    Date now() const { return now_(); }
    // The week that holds now().
    MeetingDigestPeriod currentWeek() const;

    // Shows another period: the cached digest of it or none, no problem,
    // not loading. The period already shown changes nothing.
    void select(const MeetingDigestPeriod& period);
    // One period forward (the week holding the end; a custom period of the
    // same length from the end), only when the shown one has ended.
    void showNextPeriod();

    // Makes the digest of `key.period` the one shown: from the cache when
    // it holds one for this revision and root, else computed on the
    // service (made anew when the root changed) while the digest shown so
    // far stays. Returns at once; the result arrives on the GUI thread.
    // A stop requested on `stop` cancels the load silently.
    void load(std::shared_ptr<const std::vector<ArchiveEntry>> entries, const LoadKey& key,
              std::stop_token stop = {});

    // Puts the digest's Markdown on `clipboard` as plain text and shows
    // "Markdown copied". Nothing without a digest.
    void copyMarkdown(QClipboard& clipboard);
    // Asks for a destination (the proposed name of the digest shown now)
    // and writes the digest's Markdown there on the service; "Saved <name>"
    // or "The digest could not be exported: …". Nothing without a digest
    // or a service, or while an export runs. A destination not given, or a
    // stop requested on `stop`, ends it without notice or problem. A saved
    // file clears the problem an earlier export left.
    void exportMarkdown(std::stop_token stop = {});

    // The service of the current library root, none before the first load.
    WeeklyDigestService* service() const { return service_.get(); }
    MeetingExportSavePanel& savePanel() const { return *savePanel_; }
    // How many digests the cache holds (for tests).
    std::size_t cachedPeriods() const { return cache_.size(); }

signals:
    void changed();
    // A load ended (applied, dropped, failed or cancelled); for tests and
    // benchmarks, which wait for it.
    void loadEnded();
    // An export ended (saved, failed or given up).
    void exportEnded();

private:
    void showNotice(const std::string& text);
    void finishLoading(const LoadKey& key, std::uint64_t serial);
    void applyLoad(const LoadKey& key, std::uint64_t serial, std::future<MeetingDigest>& result, bool stopped);
    void finishExport(const std::filesystem::path& destination, std::future<void>& result);

    void setDigest(std::optional<MeetingDigest> digest);
    void setIsLoading(bool loading);
    void setProblem(std::optional<std::string> problem);
    void setNotice(std::optional<std::string> notice);
    void setIsExporting(bool exporting);

    MeetingDigestPeriod period_;
    std::optional<MeetingDigest> digest_;
    std::uint64_t digestSerial_ = 0;
    bool isLoading_ = false;
    std::optional<std::string> problem_;
    // Whether problem_ is an export's failure, which a later successful
    // export clears.
    bool problemIsExport_ = false;
    std::optional<std::string> notice_;
    bool isExporting_ = false;

    ZonedCalendar calendar_;
    icu::Locale locale_;
    Clock now_;
    std::unordered_map<MeetingDigestPeriod, MeetingDigest> cache_;
    std::optional<std::int64_t> cacheRevision_;
    std::shared_ptr<WeeklyDigestService> service_;
    WeeklyDigestService::Loader loader_;
    WeeklyDigestService::Written written_;
    MeetingExportSavePanel* savePanel_;
    ChooseDestination chooseDestination_;
    QtNoticeTimers* ownTimers_ = nullptr;
    NoticeTimers* timers_;
    Uuid noticeID_ = Uuid::random();
    // Counts loads: only the latest one ends the loading state.
    std::uint64_t loadSerial_ = 0;
};

} // namespace mirvak
