#pragma once

#include "Mirvak/recording/WindowPickerItem.h"
#include "Mirvak/recording/WindowPickerSource.h"
#include "MirvakCore/platform/Uuid.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// The state of one window picker: the listed windows, their previews, the
// search text and the chosen window. It knows nothing of the recorder: the
// presenter seeds the selection and takes the chosen window back.
//
// Listings and previews are asynchronous; each is asked for under the
// current `revision`, and a result that comes back under another revision
// (a newer reload, previews switched off) or for a cancelled request is
// dropped. A cancelled request never sets `problem` and never marks a
// preview unavailable.
//
// Threading: GUI thread only, like its source's answers. Notification:
// `changed()` after every write that changed a value; every write of
// `items` notifies.
class WindowPickerModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* listingFailedMessage =
        "Could not load windows. Check screen recording access in Recording setup, then try again.";

    // Without a source, the system's (SystemWindowPickerSource).
    explicit WindowPickerModel(std::optional<std::uint32_t> selectedID = std::nullopt,
                               std::shared_ptr<WindowPickerSource> source = {}, QObject* parent = nullptr);
    ~WindowPickerModel() override;

    const std::vector<WindowPickerItem>& items() const { return items_; }
    const std::map<std::uint32_t, QImage>& thumbnails() const { return thumbnails_; }
    const std::set<std::uint32_t>& unavailablePreviews() const { return unavailablePreviews_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const Uuid& revision() const { return revision_; }
    const std::optional<std::uint32_t>& selectedID() const { return selectedID_; }
    void setSelectedID(std::optional<std::uint32_t> id);
    // The search field's text exactly as typed.
    const std::string& search() const { return search_; }
    void setSearch(std::string search);
    bool previewsEnabled() const { return previewsEnabled_; }
    // Every switch-off (also a repeated one) drops the previews and starts
    // a new revision, so previews in flight are dropped when they return.
    void setPreviewsEnabled(bool enabled);
    WindowPickerSource& source() const { return *source_; }

    // The items whose application name or title holds the search text
    // (trimmed; case and accents ignored: "cafe" finds "Café"), in the
    // order of `items`; all of them for an empty search. Runs on every
    // keystroke, so the listed names are folded once, when listed.
    std::vector<WindowPickerItem> filteredItems() const;

    // Lists the windows again under a new revision: the items and previews
    // are emptied at once, and `isLoading` holds until this reload ends
    // (or a newer one does). The selection is cleared when its window is
    // not listed or the listing fails. Nothing when `stop` was already
    // requested. `done` (optional) runs when the answer was handled.
    void reload(std::stop_token stop = {}, std::function<void()> done = {});
    // Fetches one window's preview if it is wanted: previews on, `revision`
    // current, no image or failure recorded for it yet.
    void loadThumbnail(std::uint32_t windowID, const Uuid& revision, std::stop_token stop = {});

signals:
    void changed();

private:
    template <class T>
    void write(T& field, T value) {
        if (!(field == value)) {
            field = std::move(value);
            emit changed();
        }
    }

    // Replaces the items and their folded names.
    void setItems(std::vector<WindowPickerItem> items);

    struct SearchKeys {
        std::string app;
        std::string title;
    };

    std::vector<WindowPickerItem> items_;
    std::vector<SearchKeys> searchKeys_;
    std::map<std::uint32_t, QImage> thumbnails_;
    std::set<std::uint32_t> unavailablePreviews_;
    bool isLoading_ = false;
    std::optional<std::string> problem_;
    Uuid revision_ = Uuid::random();
    std::optional<std::uint32_t> selectedID_;
    std::string search_;
    bool previewsEnabled_ = true;
    std::shared_ptr<WindowPickerSource> source_;
    // Answers of the source find the model gone harmlessly.
    std::shared_ptr<WindowPickerModel*> self_;
};

} // namespace mirvak
