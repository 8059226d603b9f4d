#pragma once

// The library window over meetings whose every transcript comes from the
// on-device recogniser, for the tests of what Explore reads from such
// transcripts: each meeting's passages are given as the recogniser hears
// them (lower-case words, no punctuation) and written out as the
// transcription step writes a transcript, with the names of the meetings
// written before it; the tests then read Explore's pages as the window
// shows them.
#include "Mirvak/explore/ExploreFeature.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace mirvak::test {

class ExploreOnDeviceWindowFixture : public LibraryWindowFixture {
protected:
    // One meeting for each of `heard`, titled `title` and its number from 1
    // ("Pricing call 1"), the first started at fixedStart and each one
    // three days before the one before it; then the application started
    // on them at 1400 × 900 with the archive shown (call inside
    // ASSERT_NO_FATAL_FAILURE). `invited`, where given, holds for each
    // meeting the names its calendar event invites, which the casing of
    // its transcript knows as the step knows a meeting's own attendees.
    void launchOnHeard(const std::string& title, const std::vector<std::vector<std::string>>& heard,
                       const std::vector<std::vector<std::string>>& invited = {});

    // The page of Explore of that type while the window shows it, else
    // null.
    template <typename Page>
    Page* shownPage() const {
        auto* page = window ? window->findChild<Page*>() : nullptr;
        return page && page->isVisible() ? page : nullptr;
    }
    // Clicks the sidebar's row of Explore's People, Glossary or Topics page
    // and serves the event loop until the page is shown and what it lists
    // (the people's names, the terms, the topics' titles), left in
    // `listed`, satisfies `enough`; fails the test when it never does
    // (call inside ASSERT_NO_FATAL_FAILURE).
    void openUntilListed(ExploreFeature feature, std::set<std::string>& listed,
                         const std::function<bool(const std::set<std::string>&)>& enough);

    // Every passage as the transcripts hold it, in the order written.
    std::vector<std::string> stored;

private:
    // What the page of `feature` lists while the window shows it, nothing
    // while it does not.
    std::set<std::string> shownEntries(ExploreFeature feature) const;

    std::vector<Written> meetings_;
};

} // namespace mirvak::test
