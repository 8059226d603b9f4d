#pragma once

#include "Mirvak/recording/WindowPickerSource.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <stop_token>
#include <vector>

namespace mirvak::test {

// A window source that holds every request until the test answers it: the
// listings and previews in flight are the gate the test opens, one at a
// time and in any order.
class ScriptedWindowSource : public WindowPickerSource {
public:
    struct ListingRequest {
        std::stop_token stop;
        std::function<void(Listing)> done;
    };
    struct PreviewRequest {
        std::uint32_t windowID;
        std::stop_token stop;
        std::function<void(Preview)> done;
    };

    void windows(std::stop_token stop, std::function<void(Listing)> done) override {
        listings.push_back({stop, std::move(done)});
    }
    void thumbnail(std::uint32_t windowID, std::stop_token stop, std::function<void(Preview)> done) override {
        previews.push_back({windowID, stop, std::move(done)});
    }

    bool hasListed(std::uint32_t windowID) const override { return listedElsewhere.contains(windowID); }

    // Answers the listing request `index` (in the order they came).
    void answerListing(std::size_t index, Listing listing) { listings.at(index).done(std::move(listing)); }
    void answerPreview(std::size_t index, Preview preview) { previews.at(index).done(std::move(preview)); }

    std::vector<ListingRequest> listings;
    std::vector<PreviewRequest> previews;
    // The windows another listing of the kind showed.
    std::set<std::uint32_t> listedElsewhere;
};

WindowPickerItem item(std::uint32_t id, std::string app, std::string title);
std::exception_ptr failure(const char* what = "the desktop refused");

} // namespace mirvak::test
