/*
 * Keeps the action items of the archived meetings as one overview and derives from it the
 * filtered, sorted groups that are shown. The work itself goes to a set of service calls, whose
 * futures are picked up again on the GUI thread. A load stores the new overview and regroups it,
 * and regrouping emits the change signal; a finished scan and a saved edit both end in another
 * load. A generation number lets the newest load win, and separate busy flags hold back a second
 * scan, edit or export while one is running.
 */
#include "Mirvak/meeting/ActionItemsOverviewModel.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <set>

namespace mirvak {

namespace {

// Newest meeting first, ties by meeting id, as the overview orders them.
bool newerFirst(const ActionItemMeetingGroup& a, const ActionItemMeetingGroup& b) {
    if (a.startedAt.secondsSince1970 != b.startedAt.secondsSince1970) {
        return a.startedAt.secondsSince1970 > b.startedAt.secondsSince1970;
    }
    return a.meetingID < b.meetingID;
}

} // namespace

// The calls hold the catalog service by reference, so it must outlive every copy of the returned
// value. Scans and edits keep such a copy until their follow-up load has started.
ActionItemsOverviewModel::Service ActionItemsOverviewModel::Service::of(CatalogService& service) {
    Service calls;
    calls.overview = [&service](std::vector<ArchiveEntry> entries, std::stop_token stop) {
        return service.actionItemOverview(std::move(entries), std::move(stop));
    };
    calls.scan = [&service](std::vector<ArchiveEntry> entries) { return service.scanActionItems(std::move(entries)); };
    calls.apply = [&service](ActionItemChange change, ArchiveEntry entry) {
        return service.applyActionItemChange(std::move(change), std::move(entry));
    };
    calls.checklist = [&service](std::vector<ActionItemMeetingGroup> groups) {
        return service.actionItemChecklist(std::move(groups));
    };
    calls.exportChecklist = [&service](std::vector<ActionItemMeetingGroup> groups, std::filesystem::path file) {
        return service.exportActionItems(std::move(groups), std::move(file));
    };
    return calls;
}

// Sets no destination chooser; exportChecklist does nothing while that function is empty.
ActionItemsOverviewModel::Desktop ActionItemsOverviewModel::Desktop::standard() {
    Desktop desktop;
    desktop.now = [] { return Date::now(); };
    desktop.calendar = [] { return ZonedCalendar::current(); };
    desktop.copy = copyToClipboard;
    return desktop;
}

bool ActionItemsOverviewModel::Desktop::copyToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return false;
    }
    const QString wanted = QString::fromStdString(text);
    // Emptied first so that an older copy of the same text does not pass the comparison below when
    // the new write fails.
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(wanted, QClipboard::Clipboard);
    // Only a clipboard that gives the text back counts as copied.
    return clipboard->text(QClipboard::Clipboard) == wanted;
}

ActionItemsOverviewModel::ActionItemsOverviewModel(Desktop desktop, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)) {}

// Stores the value before emitting, so listeners already read the new one, and stays silent when
// nothing changed. Both parameters must deduce the same type, which is why callers spell out the
// optional string for the export status.
template <class T>
void ActionItemsOverviewModel::assign(T& field, T value) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit changed();
}

// Setting the current value again does nothing, so it neither emits nor clears the export status.
// The other three setters work the same way.
void ActionItemsOverviewModel::setFilter(ActionItemFilter filter) {
    if (filter != filter_) {
        filter_ = filter;
        regroup();
    }
}

void ActionItemsOverviewModel::setFocus(ActionItemFocus focus) {
    if (focus != focus_) {
        focus_ = focus;
        regroup();
    }
}

void ActionItemsOverviewModel::setSearch(const std::string& search) {
    if (search != search_) {
        search_ = search;
        regroup();
    }
}

void ActionItemsOverviewModel::setSort(ActionItemSort sort) {
    if (sort != sort_) {
        sort_ = sort;
        regroup();
    }
}

// Rebuilds the shown groups from the stored overview without changing it. The search keys must
// already belong to that overview, so callers refresh them first. The time is read on each call,
// so the same settings can give other groups on a later day.
void ActionItemsOverviewModel::regroup() {
    ++regroupCount_;
    const ZonedCalendar calendar = desktop_.calendar ? desktop_.calendar() : ZonedCalendar::current();
    groups_ = overview_.groupsMatching(filter_, focus_, search_, sort_, desktop_.now ? desktop_.now() : Date::now(),
                                       calendar, searchKeys_);
    // Counts items, not meetings: two groups with 3 and 2 items give 5.
    std::int64_t count = 0;
    for (const ActionItemMeetingGroup& group : groups_) {
        count += std::int64_t(group.items.size());
    }
    itemCount_ = count;
    // The status told of an export of the previous list, so it goes away with that list.
    exportStatus_.reset();
    emit changed();
}

// Starts a load that replaces any earlier one still running. The finished callback runs after
// success, failure, cancellation and replacement alike, because scans and edits rely on it to
// clear their busy flags.
void ActionItemsOverviewModel::load(const std::vector<ArchiveEntry>& entries, const Service& service,
                                    std::stop_token stop, std::function<void()> finished) {
    // If load 1 is still running when load 2 starts, the answer of load 1 finds the number 2 here
    // and leaves both the overview and the loading flag alone.
    const std::int64_t generation = ++generation_;
    isLoading_ = true;
    emit changed();
    continueOnGuiThread(this, service.overview(entries, stop),
                        [this, generation, entries, stop, finished = std::move(finished)](auto future) {
                            std::optional<ActionItemOverview> loaded;
                            try {
                                loaded = future.get();
                            } catch (...) {
                                // The service never fails a load; a cancelled
                                // one changes nothing.
                            }
                            // The stop is checked again because it can be requested after the
                            // service has already produced its result. The default token that
                            // scans and edits pass never reports a stop.
                            if (loaded && generation == generation_ && !stop.stop_requested()) {
                                std::map<std::string, ArchiveEntry> byID;
                                for (const ArchiveEntry& entry : entries) {
                                    byID.emplace(entry.meeting.id(), entry); // the first one wins
                                }
                                // Must be set before show, which looks here to see whether an
                                // unreadable meeting is still in the archive.
                                entriesByID_ = std::move(byID);
                                show(std::move(*loaded));
                            }
                            finishLoading(generation);
                            if (finished) {
                                finished();
                            }
                        });
}

// Merges a fresh overview with the old one and publishes it. If A and B were known and the load
// brings A but reports B as unreadable, B's old group is carried over, provided B is still among
// the entries.
void ActionItemsOverviewModel::show(ActionItemOverview loaded) {
    std::set<std::string> shown;
    for (const ActionItemMeetingGroup& group : loaded.groups) {
        shown.insert(group.meetingID);
    }
    std::set<std::string> unreadable;
    for (const std::string& id : loaded.unreadableMeetingIDs) {
        // A meeting that did get a group keeps the fresh one; adding the old group too would list
        // it twice.
        if (!shown.contains(id)) {
            unreadable.insert(id);
        }
    }
    // A meeting that cannot be read right now keeps its last known items
    // while the archive still lists it.
    for (const ActionItemMeetingGroup& group : overview_.groups) {
        if (unreadable.contains(group.meetingID) && entriesByID_.contains(group.meetingID)) {
            loaded.groups.push_back(group);
        }
    }
    // Carried-over groups were appended at the end and need to move to their place by date.
    std::stable_sort(loaded.groups.begin(), loaded.groups.end(), newerFirst);
    // Copied out before the overview is moved away. Assigning it below replaces the whole problem
    // list, including lines added since the last load.
    std::vector<std::string> problems = loaded.problems;
    overview_ = std::move(loaded);
    searchKeys_ = overview_.searchKeys();
    regroup();
    assign(problems_, std::move(problems));
    assign(hasLoaded_, true);
}

// A replaced load leaves the flag set, since the newer one is still running.
void ActionItemsOverviewModel::finishLoading(std::int64_t generation) {
    if (generation == generation_ && isLoading_) {
        isLoading_ = false;
        emit changed();
    }
}

// Scans those of the given entries that the current overview lists as unscanned, then reloads to
// show what was found. The scanning flag stays set until that reload is done.
void ActionItemsOverviewModel::scanUnscannedMeetings(const std::vector<ArchiveEntry>& entries,
                                                     const Service& service) {
    if (isScanning_) {
        return;
    }
    const std::set<std::string> unscanned(overview_.unscannedMeetingIDs.begin(), overview_.unscannedMeetingIDs.end());
    std::vector<ArchiveEntry> selected;
    for (const ArchiveEntry& entry : entries) {
        if (unscanned.contains(entry.meeting.id())) {
            selected.push_back(entry);
        }
    }
    if (selected.empty()) {
        return;
    }
    assign(isScanning_, true);
    // The service is a reference the view keeps for its life; the scan runs
    // to its end even when the view goes away, and then has nobody to tell.
    continueOnGuiThread(this, service.scan(std::move(selected)), [this, entries, service](auto future) {
        std::vector<std::string> lines;
        try {
            lines = future.get();
        } catch (...) {
            // A failed scan becomes a single problem line, and the reload still follows.
            lines.push_back(describe(std::current_exception()));
        }
        // The lines are added after the reload because show replaces the problem list and would
        // wipe them out.
        load(entries, service, {}, [this, lines] {
            for (const std::string& line : lines) {
                problems_.push_back(line);
            }
            if (!lines.empty()) {
                emit changed();
            }
            assign(isScanning_, false);
        });
    });
}

// Saves one edit, shows the saved items at once and then reloads. The callback gets false when
// another edit is running or the save fails, and true once the reload has ended, even if that
// reload brought nothing new.
void ActionItemsOverviewModel::apply(const ActionItemChange& change, const ArchiveEntry& entry,
                                     const std::vector<ArchiveEntry>& entries, const Service& service,
                                     std::function<void(bool)> done) {
    if (isChanging_) {
        done(false);
        return;
    }
    assign(isChanging_, true);
    const std::string title = entry.meeting.title();
    const std::string meetingID = entry.meeting.id();
    continueOnGuiThread(this, service.apply(change, entry),
                        [this, title, meetingID, entries, service, done = std::move(done)](auto future) {
                            try {
                                const ActionItemsDocument saved = future.get();
                                applySavedDocument(meetingID, saved);
                            } catch (...) {
                                const std::exception_ptr error = std::current_exception();
                                // A cancelled edit reports false but leaves no problem line.
                                if (!isCancellation(error)) {
                                    addProblem(title + ": " + describe(error));
                                }
                                // Cleared before the callback runs, so the callback may start the
                                // next edit.
                                assign(isChanging_, false);
                                done(false);
                                return;
                            }
                            // Starting this load also discards an older one still running, which
                            // may have read the items before the edit was saved.
                            load(entries, service, {}, [this, done] {
                                assign(isChanging_, false);
                                done(true);
                            });
                        });
}

// Puts the saved items into the stored overview without waiting for the reload. A meeting that has
// no group here is left to that reload.
void ActionItemsOverviewModel::applySavedDocument(const std::string& meetingID, const ActionItemsDocument& document) {
    auto group = std::find_if(overview_.groups.begin(), overview_.groups.end(),
                              [&](const ActionItemMeetingGroup& candidate) { return candidate.meetingID == meetingID; });
    if (group == overview_.groups.end()) {
        return;
    }
    group->items = document.visibleItems();
    // A group whose last visible item is gone is removed, so no meeting appears without items.
    if (group->items.empty()) {
        overview_.groups.erase(group);
    }
    searchKeys_ = overview_.searchKeys();
    regroup();
}

// An identical line is not added twice, so repeating a failing edit does not fill the list.
void ActionItemsOverviewModel::addProblem(const std::string& line) {
    if (std::find(problems_.begin(), problems_.end(), line) == problems_.end()) {
        problems_.push_back(line);
        emit changed();
    }
}

// Copies the groups as filtered and sorted at this moment; later changes to the list do not affect
// the text. It shares its busy flag with exportChecklist, so the two exclude each other.
void ActionItemsOverviewModel::copyChecklist(const Service& service) {
    if (isExporting_ || groups_.empty()) {
        return;
    }
    assign(isExporting_, true);
    continueOnGuiThread(this, service.checklist(groups_), [this](auto future) {
        try {
            const std::string markdown = future.get();
            // A missing copy function counts as a failed copy.
            const bool copied = desktop_.copy && desktop_.copy(markdown);
            assign(exportStatus_, std::optional<std::string>(copied ? "Checklist copied"
                                                                    : "The checklist could not be copied."));
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!isCancellation(error)) {
                assign(exportStatus_, std::optional<std::string>(describe(error)));
            }
        }
        assign(isExporting_, false);
    });
}

// Asks for a file and then writes the shown checklist to it. The chooser must call back even when
// the user cancels, with no path in that case; otherwise the busy flag stays set and blocks both
// copying and saving.
void ActionItemsOverviewModel::exportChecklist(const Service& service) {
    if (isExporting_ || groups_.empty()) {
        return;
    }
    if (!desktop_.chooseDestination) {
        return;
    }
    assign(isExporting_, true);
    // What is written is what was shown when saving began.
    std::vector<ActionItemMeetingGroup> kept = groups_;
    // The chooser may answer after the model is gone; the pointer is then null and the answer is
    // dropped.
    QPointer<ActionItemsOverviewModel> self(this);
    desktop_.chooseDestination([self, kept, service](std::optional<std::filesystem::path> file) {
        if (!self) {
            return;
        }
        if (!file) {
            self->assign(self->isExporting_, false);
            return;
        }
        // The status names just the file: a path ending in "notes/list.md" gives "Saved list.md".
        const std::string name = file->filename().string();
        continueOnGuiThread(self.data(), service.exportChecklist(kept, *file), [self, name](auto future) {
            try {
                // Carries no value needed here, but rethrows a failed write so that the handler
                // below reports it.
                future.get();
                self->assign(self->exportStatus_, std::optional<std::string>("Saved " + name));
            } catch (...) {
                self->assign(self->exportStatus_, std::optional<std::string>("The checklist could not be saved: " +
                                                                             describe(std::current_exception())));
            }
            self->assign(self->isExporting_, false);
        });
    });
}

} // namespace mirvak
