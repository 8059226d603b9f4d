/*
 * Moves the weekly digest page between periods, loads and exports. A load answers from the
 * per-period cache or has the service compute the digest and come back through applyLoad; both
 * routes end in finishLoading. An export renders its text first, asks for a destination, writes
 * through the service and ends in finishExport, or in the destination callback when given up. The
 * private setters emit changed() one field at a time, so one operation can notify several times
 * and a listener may see steps in between.
 */
#include "Mirvak/insights/WeeklyDigestModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/ui/NoticeTimers.h"
#include "MirvakCore/analytics/MeetingDigestMarkdownRenderer.h"
#include "MirvakCore/platform/Error.h"

#include <QClipboard>
#include <QString>

#include <utility>

namespace mirvak {

namespace fs = std::filesystem;

WeeklyDigestModel::WeeklyDigestModel(QObject* parent) : WeeklyDigestModel(Options(), parent) {}

WeeklyDigestModel::WeeklyDigestModel(Options options, QObject* parent)
    : QObject(parent), calendar_(options.calendar ? std::move(*options.calendar) : ZonedCalendar::current()),
      locale_(options.locale ? std::move(*options.locale) : icu::Locale::getDefault()),
      now_(options.now ? std::move(options.now) : Clock([] { return Date::now(); })),
      loader_(std::move(options.loader)), written_(std::move(options.written)),
      savePanel_(new MeetingExportSavePanel(options.dialogParent, std::move(options.makePanel))),
      chooseDestination_(std::move(options.chooseDestination)), timers_(options.timers) {
    // The dialog stands over the page; the wrapper is the model's.
    savePanel_->setParent(this);
    // Timers made here are a child object, which Qt deletes only after the destructor's body has
    // used timers_ to cancel the notice.
    if (!timers_) {
        ownTimers_ = new QtNoticeTimers(this);
        timers_ = ownTimers_;
    }
    // period_ is declared before calendar_ and now_, so it is initialised ahead of them and can
    // take its real value only here, once both exist.
    period_ = MeetingDigestPeriod::week(now_(), calendar_);
}

// Timers passed in through the options must outlive the model, because the cancel goes through the
// plain pointer.
WeeklyDigestModel::~WeeklyDigestModel() {
    // A timer the caller owns must not fire into a model that is gone.
    timers_->cancel(noticeID_);
}

MeetingDigestPeriod WeeklyDigestModel::currentWeek() const { return MeetingDigestPeriod::week(now_(), calendar_); }

// A load still running for the period left behind may yet fill the cache, but applyLoad and
// finishLoading compare its key with period_ and leave the shown state alone while another period
// is selected.
void WeeklyDigestModel::select(const MeetingDigestPeriod& period) {
    if (period == period_) {
        return;
    }
    period_ = period;
    emit changed();
    setProblem(std::nullopt);
    setIsLoading(false);
    // The cache belongs to the revision last given to load(). There is no revision to compare
    // here; the next load() does that and clears the cache if it is out of date.
    const auto cached = cache_.find(period);
    setDigest(cached == cache_.end() ? std::nullopt : std::optional<MeetingDigest>(cached->second));
}

void WeeklyDigestModel::showNextPeriod() {
    // The end is exclusive: the current week ends at the start of the next
    // one, which lies in the future.
    if (period_.end > now_()) {
        return;
    }
    // Also reached when the end equals now, as that instant already belongs to the next period.
    // select() shows a cached digest or none; computing one is left to a later load().
    select(period_.next(calendar_));
}

void WeeklyDigestModel::load(std::shared_ptr<const std::vector<ArchiveEntry>> entries, const LoadKey& key,
                             std::stop_token stop) {
    // Counted for cache hits too, so that an older load still running can no longer end the
    // loading state.
    const std::uint64_t serial = ++loadSerial_;
    // Must be worked out before service_ is replaced below. It is false on the first load, when
    // there is no service yet.
    const bool sameRoot = service_ && service_->archiveRoot() == key.archiveRoot;
    // The cache is keyed by period alone, so it has to be emptied when the revision or the root
    // differs, or a week computed from other entries would be served. Going from revision 7 to 8
    // under the same root clears the cache but keeps the service.
    if (!(cacheRevision_ && *cacheRevision_ == key.revision && sameRoot)) {
        cache_.clear();
        cacheRevision_ = key.revision;
    }
    if (!sameRoot) {
        service_ = std::make_shared<WeeklyDigestService>(key.archiveRoot, loader_, written_);
    }
    if (const auto cached = cache_.find(key.period); cached != cache_.end()) {
        if (period_ == key.period) {
            setDigest(cached->second);
            setProblem(std::nullopt);
            setIsLoading(false);
        }
        // On a cache hit loadEnded() is emitted before load() returns, so whoever waits for it
        // must be connected beforehand.
        finishLoading(key, serial);
        return;
    }
    setIsLoading(true);
    // The computation keeps its service alive even when a load for another
    // root replaces it meanwhile.
    std::shared_ptr<WeeklyDigestService> service = service_;
    continueOnGuiThread(this, service->digest(std::move(entries), key.period, calendar_, stop),
                        [this, key, serial, stop, service](std::future<MeetingDigest> result) {
                            // The stop token is read when the result arrives here, so a stop
                            // requested after the computation finished still counts.
                            applyLoad(key, serial, result, stop.stop_requested());
                        });
}

void WeeklyDigestModel::applyLoad(const LoadKey& key, std::uint64_t serial, std::future<MeetingDigest>& result,
                                  bool stopped) {
    try {
        MeetingDigest digest = result.get();
        if (stopped) {
            // A digest that was finished despite the stop takes the same way out as a cancellation
            // thrown by the service: it is neither cached nor shown, and no problem is set.
            throw CancellationError();
        }
        // Only a result of the revision and root the cache belongs to now:
        // the library changed meanwhile otherwise.
        const bool current = cacheRevision_ && *cacheRevision_ == key.revision && service_ &&
                             service_->archiveRoot() == key.archiveRoot;
        if (current) {
            // Cached even if another period is shown by now, so that going back to this one finds
            // it. The cache takes a copy because the digest itself is moved into digest_ below.
            cache_.insert_or_assign(key.period, digest);
            if (period_ == key.period) {
                setDigest(std::move(digest));
                setProblem(std::nullopt);
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!isCancellation(error) && period_ == key.period) {
            setProblem("The digest could not be prepared: " + describe(error));
        }
    }
    // Failures are caught above, so this runs for every outcome and each load emits its
    // loadEnded().
    finishLoading(key, serial);
}

// If load 4 is replaced by load 5 for the same period, the end of 4 leaves isLoading_ set because
// 4 is not loadSerial_, and the end of 5 clears it. Both emit loadEnded().
void WeeklyDigestModel::finishLoading(const LoadKey& key, std::uint64_t serial) {
    // A load that a newer one replaced (a new revision of the same period)
    // leaves the loading state to that one.
    if (period_ == key.period && serial == loadSerial_) {
        setIsLoading(false);
    }
    emit loadEnded();
}

void WeeklyDigestModel::copyMarkdown(QClipboard& clipboard) {
    if (!digest_) {
        return;
    }
    const MeetingDigestMarkdownRenderer renderer(calendar_, locale_);
    const std::string markdown = renderer.markdown(*digest_);
    clipboard.clear(QClipboard::Clipboard);
    clipboard.setText(QString::fromStdString(markdown), QClipboard::Clipboard);
    showNotice("Markdown copied");
}

void WeeklyDigestModel::exportMarkdown(std::stop_token stop) {
    if (!digest_ || !service_ || isExporting_) {
        return;
    }
    // Set before the destination is asked for, so that a second export is refused while the dialog
    // is open and an answer given at once finds the state in place.
    setIsExporting(true);
    // Fixed now: a period changed while the dialog is open does not change
    // what is written.
    const MeetingDigestMarkdownRenderer renderer(calendar_, locale_);
    std::string markdown = renderer.markdown(*digest_);
    const std::string filename = renderer.suggestedFilename(*digest_);
    // Held separately because a load for another root may replace service_ while the dialog is
    // open; the write then still runs on the service the export began with.
    std::shared_ptr<WeeklyDigestService> service = service_;
    QPointer<WeeklyDigestModel> self(this);
    // To be called once: the text is moved out on the way to the write. The model may be gone by
    // the time the answer comes, hence the QPointer.
    DestinationChosen chosen = [self, service, stop, markdown = std::move(markdown)](
                                   std::optional<fs::path> destination) mutable {
        if (!self) {
            return;
        }
        // Giving up never reaches finishExport, so the exporting state has to be ended here as
        // well.
        if (!destination || stop.stop_requested()) {
            self->setIsExporting(false);
            emit self->exportEnded();
            return;
        }
        const fs::path file = *destination;
        continueOnGuiThread(self.data(), service->write(std::move(markdown), file, stop),
                            [self, service, file](std::future<void> result) {
                                if (self) {
                                    self->finishExport(file, result);
                                }
                            });
    };
    if (chooseDestination_) {
        chooseDestination_(filename, std::move(chosen));
        return;
    }
    savePanel_->choose(QString::fromStdString(filename), QStringLiteral("Export weekly digest"),
                       QStringLiteral("Choose where to save the Markdown digest."),
                       MeetingExportSavePanel::ContentType::markdown(), stop, std::move(chosen));
}

void WeeklyDigestModel::finishExport(const fs::path& destination, std::future<void>& result) {
    try {
        // Rethrows a failure of the write, which skips the "Saved" notice.
        result.get();
        // An earlier export's failure is over; a failed load is not, as
        // the digest shown is still the older one.
        if (problemIsExport_) {
            setProblem(std::nullopt);
        }
        showNotice("Saved " + destination.filename().string());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!isCancellation(error)) {
            setProblem("The digest could not be exported: " + describe(error));
            // Must follow setProblem(), which resets this flag on every call.
            problemIsExport_ = true;
        }
    }
    setIsExporting(false);
    emit exportEnded();
}

// The pending timer is cancelled first, or it would clear the newer text too early. A notice at 0
// s followed by another at 2 s disappears at 5 s, not at 3 s.
void WeeklyDigestModel::showNotice(const std::string& text) {
    setNotice(text);
    timers_->cancel(noticeID_);
    timers_->start(noticeID_, noticeDuration, [this] { setNotice(std::nullopt); });
}

void WeeklyDigestModel::setDigest(std::optional<MeetingDigest> digest) {
    digest_ = std::move(digest);
    // Raised before the signal, so that a listener comparing serials already sees the new one.
    ++digestSerial_;
    emit changed();
}

void WeeklyDigestModel::setIsLoading(bool loading) {
    if (loading != isLoading_) {
        isLoading_ = loading;
        emit changed();
    }
}

void WeeklyDigestModel::setProblem(std::optional<std::string> problem) {
    // Reset even when the text stays the same: a problem counts as a load's unless finishExport
    // marks it afterwards.
    problemIsExport_ = false;
    if (problem != problem_) {
        problem_ = std::move(problem);
        emit changed();
    }
}

void WeeklyDigestModel::setNotice(std::optional<std::string> notice) {
    if (notice != notice_) {
        notice_ = std::move(notice);
        emit changed();
    }
}

void WeeklyDigestModel::setIsExporting(bool exporting) {
    if (exporting != isExporting_) {
        isExporting_ = exporting;
        emit changed();
    }
}

} // namespace mirvak
