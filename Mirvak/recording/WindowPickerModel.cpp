/*
 * Holds what one window picker shows and turns the source's asynchronous answers into state
 * changes announced by changed(). A reload empties the state and draws a new revision; the answer
 * is applied if that revision still stands and no stop was requested. Previews are then fetched
 * one by one under the same revision. Callbacks reach the model through a weak pointer to self_,
 * so an answer that outlives the model does nothing.
 */
#include "Mirvak/recording/WindowPickerModel.h"

#include "Mirvak/recording/SystemWindowPickerSource.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

namespace mirvak {

// self_ owns a pointer to the model, not the model itself. It dies with the model, and from then
// on the weak copies held by callbacks no longer lock.
WindowPickerModel::WindowPickerModel(std::optional<std::uint32_t> selectedID,
                                     std::shared_ptr<WindowPickerSource> source, QObject* parent)
    : QObject(parent), selectedID_(selectedID),
      source_(source ? std::move(source) : std::make_shared<SystemWindowPickerSource>()),
      self_(std::make_shared<WindowPickerModel*>(this)) {}

WindowPickerModel::~WindowPickerModel() = default;

void WindowPickerModel::setSelectedID(std::optional<std::uint32_t> id) { write(selectedID_, id); }

void WindowPickerModel::setSearch(std::string search) { write(search_, std::move(search)); }

// Every call notifies, even one that repeats the value. Switching on keeps the revision and
// fetches nothing by itself; that is left to later loadThumbnail() calls.
void WindowPickerModel::setPreviewsEnabled(bool enabled) {
    previewsEnabled_ = enabled;
    if (!enabled) {
        thumbnails_.clear();
        unavailablePreviews_.clear();
        revision_ = Uuid::random();
    }
    emit changed();
}

std::vector<WindowPickerItem> WindowPickerModel::filteredItems() const {
    // The needle is folded like the stored keys, or the two would not match. A search of blanks
    // trims to nothing and lists everything.
    const std::string needle = text::folded(text::trimmed(search_));
    if (needle.empty()) {
        return items_;
    }
    std::vector<WindowPickerItem> result;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        // searchKeys_ runs parallel to items_, so one index serves both.
        const SearchKeys& keys = searchKeys_[index];
        if (keys.app.find(needle) != std::string::npos || keys.title.find(needle) != std::string::npos) {
            result.push_back(items_[index]);
        }
    }
    return result;
}

// All writes to items_ go through here, which keeps the two vectors equally long. It does not
// notify; the caller emits changed().
void WindowPickerModel::setItems(std::vector<WindowPickerItem> items) {
    items_ = std::move(items);
    searchKeys_.clear();
    for (const WindowPickerItem& item : items_) {
        searchKeys_.push_back({text::folded(item.window.app), text::folded(item.window.title)});
    }
}

void WindowPickerModel::reload(std::stop_token stop, std::function<void()> done) {
    // Here done is not called either, as no listing was started.
    if (stop.stop_requested()) {
        return;
    }
    const Uuid token = Uuid::random();
    revision_ = token;
    isLoading_ = true;
    problem_.reset();
    setItems({});
    thumbnails_.clear();
    unavailablePreviews_.clear();
    emit changed();
    std::weak_ptr<WindowPickerModel*> weak = self_;
    source_->windows(stop, [weak, token, stop, done = std::move(done)](WindowPickerSource::Listing listing) {
        const auto alive = weak.lock();
        if (!alive) {
            return;
        }
        WindowPickerModel& model = **alive;
        const bool current = !stop.stop_requested() && model.revision_ == token;
        if (auto* items = std::get_if<std::vector<WindowPickerItem>>(&listing)) {
            if (current) {
                model.setItems(std::move(*items));
                const auto& listed = model.items_;
                // A selection whose window has closed since must not stay chosen.
                if (model.selectedID_ && std::none_of(listed.begin(), listed.end(), [&](const WindowPickerItem& item) {
                        return item.window.id == *model.selectedID_;
                    })) {
                    model.selectedID_.reset();
                }
            }
        } else if (current && !isCancellation(std::get<std::exception_ptr>(listing))) {
            // A cancelled listing does not get here, so it leaves the selection alone and shows no
            // problem. The items were already emptied when the reload began.
            model.selectedID_.reset();
            model.problem_ = listingFailedMessage;
        }
        if (model.revision_ == token) {
            model.isLoading_ = false;
        }
        emit model.changed();
        // Runs for a superseded or cancelled answer too, but not once the model is gone.
        if (done) {
            done();
        }
    });
}

void WindowPickerModel::loadThumbnail(std::uint32_t windowID, const Uuid& revision, std::stop_token stop) {
    if (!previewsEnabled_ || stop.stop_requested() || revision_ != revision || thumbnails_.contains(windowID) ||
        unavailablePreviews_.contains(windowID)) {
        return;
    }
    std::weak_ptr<WindowPickerModel*> weak = self_;
    source_->thumbnail(windowID, stop, [weak, windowID, revision, stop](WindowPickerSource::Preview preview) {
        const auto alive = weak.lock();
        if (!alive) {
            return;
        }
        WindowPickerModel& model = **alive;
        if (stop.stop_requested() || model.revision_ != revision) {
            return;
        }
        if (auto* image = std::get_if<QImage>(&preview)) {
            if (model.previewsEnabled_) {
                model.thumbnails_[windowID] = std::move(*image);
                emit model.changed();
            }
        } else if (!isCancellation(std::get<std::exception_ptr>(preview))) {
            // Recording the failure stops further requests for this window until the set is
            // cleared. A cancelled request is not recorded and can be made again.
            model.unavailablePreviews_.insert(windowID);
            emit model.changed();
        }
    });
}

} // namespace mirvak
