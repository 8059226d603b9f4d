// From transcripts to an exported checklist, through the catalog service
// and through the artifacts console, on fixture transcript documents.

#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr const char* zone = "America/Sao_Paulo";

// The instant at which a São Paulo clock shows the given hour. São Paulo is at UTC-3 on the dates
// used here, so local(2025, 3, 13, 12) is 15:00 UTC, the value the console test reads back.
Date local(int year, int month, int day, int hour) {
    return ZonedCalendar::gregorian(zone).date(year, month, day, hour).value();
}

// Transcripts go straight to the meeting folder on disk, not through the service, so each request
// has to find them there by itself. The console test reuses this fixture and its meeting.
class ActionItemsEndToEndTest : public test::LibraryFixture {
protected:
    // A finished meeting that started on Wednesday 12 March 2025 at 15:00 in
    // São Paulo, with a microphone and the meeting application's audio.
    fs::path addWednesdayMeeting() const {
        // The source ids must be the ones the transcripts are saved under. They also settle the
        // owner of a line with no speaker: such a line on mic/main comes back as "You", and one on
        // application_audio as "Others".
        Meeting meeting("Budget planning", 100.0,
                        {Source{"application_audio", "Meeting audio", "audio"},
                         Source{"mic/main", "Built-in microphone", "microphone"}},
                        std::string("mic/main"));
        // Relative words in the transcripts are resolved from this day, so every expected due date
        // in the tests moves if it changes.
        meeting.startedAt = local(2025, 3, 12, 15);
        meeting.timezone = zone;
        // The service refuses action items for a meeting that is still recording or paused.
        meeting.state = SessionState::finalized;
        return archive().create(meeting);
    }

    // The id is the start cut to whole seconds, so 10 gives "u10" and runs to 13 s. Two lines
    // starting within the same second would share an id.
    static TranscriptUtterance said(double start, std::string text, std::optional<std::string> speaker = {}) {
        return {"u" + std::to_string(static_cast<int>(start)), start, start + 3, std::move(text), std::move(speaker),
                std::nullopt};
    }

    // With a parent the revision is marked as a user's correction of that one. Without a parent it
    // stands as a first transcript of its source.
    TranscriptDocument saveRevision(const fs::path& folder, const std::string& id, const std::string& source,
                                    std::vector<TranscriptUtterance> utterances, Date createdAt,
                                    std::optional<std::string> parent = std::nullopt) const {
        TranscriptDocument document(id, meetingAt(folder).id(), source, "fixture", "en", std::move(utterances));
        // Times are passed in so that their order does not depend on the clock. MIC-1 has
        // 1'741'802'400, which is 15:00 in São Paulo on the meeting's day, and its correction
        // MIC-2 comes two seconds later.
        document.createdAt = createdAt;
        if (parent) {
            document.parentVersionID = parent;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        }
        TranscriptArtifacts::save(document, folder);
        return document;
    }

    // Each of the three lines yields one item, and each has a different owner, which is what lets
    // the tests look items up by owner.
    void addSpeech(const fs::path& folder) const {
        saveRevision(folder, "MIC-1", "mic/main", {said(10, "I will send the budget report tomorrow.")}, Date{1'741'802'400});
        saveRevision(folder, "APP-1", "application_audio",
                     {said(20, "Can you book the room for next Friday?", "Ana"),
                      said(30, "Vou mandar o contrato at\xC3\xA9 sexta-feira.")},
                     Date{1'741'802'401});
    }

    // The result points into the document passed in, so that document must outlive it. Callers
    // that need an item for longer copy it.
    static const ActionItem& itemOwnedBy(const ActionItemsDocument& document, const std::string& owner) {
        const auto found = std::find_if(document.items.begin(), document.items.end(),
                                        [&](const ActionItem& item) { return item.owner == owner; });
        EXPECT_NE(found, document.items.end()) << owner;
        return *found;
    }

    // Base classes are constructed before members, so the fixture's archive is ready when the
    // service is built on it.
    CatalogService service{archive()};
};

// The steps build on one another: the ids from the first scan address the changes, the changes
// must survive the corrected revision, and the overview and checklist are then read from the
// result.
TEST_F(ActionItemsEndToEndTest, FromTranscriptsToAnExportedChecklist) {
    const test::ScopedTimeZone machine(zone);
    const fs::path folder = addWednesdayMeeting();
    addSpeech(folder);
    // Reads the manifest again on each call, so each request carries the meeting as it is on disk
    // at that moment.
    const auto entry = [&] { return ArchiveEntry(folder, meetingAt(folder)); };

    // Not scanned yet.
    const MeetingActionItems unscanned = service.actionItems(entry()).get();
    // Loading reports that there is something to scan but does not scan. The first document comes
    // only from the explicit rescan below.
    EXPECT_FALSE(unscanned.document);
    EXPECT_TRUE(unscanned.hasTranscripts);

    const ActionItemsDocument scanned = *service.rescanActionItems(entry()).get().document;
    ASSERT_EQ(scanned.items.size(), 3u);
    // Copies, because the ids and texts are compared again after the saved document has changed.
    const ActionItem you = itemOwnedBy(scanned, "You");
    const ActionItem ana = itemOwnedBy(scanned, "Ana");
    const ActionItem others = itemOwnedBy(scanned, "Others");
    EXPECT_EQ(you.text, "I will send the budget report tomorrow.");
    // Due dates fall at noon local time. "Tomorrow" from Wednesday 12 March is Thursday 13 March
    // at 12:00.
    EXPECT_EQ(you.dueDate, local(2025, 3, 13, 12));
    // "Next Friday" skips the coming Friday, 14 March, and means the 21st. The plain "sexta-feira"
    // of the Portuguese line means the 14th.
    EXPECT_EQ(ana.dueDate, local(2025, 3, 21, 12));
    EXPECT_EQ(others.text, "Vou mandar o contrato at\xC3\xA9 sexta-feira.");
    EXPECT_EQ(others.dueDate, local(2025, 3, 14, 12));
    EXPECT_EQ(you.sourceID, "mic/main");
    // The offset is the start of the line the item came from. The checklist prints it as 0:10.
    EXPECT_EQ(you.offset, 10.0);

    // Edit one, tick one, prioritise one.
    service.applyActionItemChange(ActionItemChange::editText(you.id, "Send the budget report to finance"), entry())
        .get();
    service.applyActionItemChange(ActionItemChange::setDone(ana.id, true), entry()).get();
    service.applyActionItemChange(ActionItemChange::setPriority(others.id, ActionItemPriority::high), entry()).get();

    // A corrected revision of the microphone: loading refreshes and keeps
    // the edit.
    saveRevision(folder, "MIC-2", "mic/main", {said(10, "I will send the budget reports tomorrow.")}, Date{1'741'802'402},
                 "MIC-1");
    // The same call that left the meeting unscanned at the start now updates the items, because a
    // saved document exists.
    const MeetingActionItems loaded = service.actionItems(entry()).get();
    ASSERT_TRUE(loaded.document);
    EXPECT_FALSE(loaded.refreshProblem);
    // Only the newest revision of each source counts: MIC-2 has replaced MIC-1, while APP-1 still
    // stands.
    EXPECT_EQ(loaded.document->transcriptIDs, (std::vector<std::string>{"APP-1", "MIC-2"}));
    ASSERT_EQ(loaded.document->items.size(), 3u);
    const ActionItem edited = itemOwnedBy(*loaded.document, "You");
    EXPECT_EQ(edited.id, you.id);
    EXPECT_EQ(edited.text, "Send the budget report to finance");
    // The match key follows the corrected transcript line, in lower case and without the full
    // stop, and not the edited text. That lets the user's wording and the spoken sentence change
    // independently.
    EXPECT_EQ(edited.matchKey, "i will send the budget reports tomorrow");
    EXPECT_TRUE(itemOwnedBy(*loaded.document, "Ana").isDone);

    // The overview under every focus, on Thursday 13 March.
    const ActionItemOverview overview = service.actionItemOverview({entry()}).get();
    // Two hours before the first item falls due at noon, so that item counts as today's and as
    // upcoming but not yet as overdue.
    const Date now = local(2025, 3, 13, 10);
    const ZonedCalendar calendar = ZonedCalendar::gregorian(zone);
    // focus | owners of the items shown (all filter, timeline order)
    const std::map<ActionItemFocus, std::vector<std::string>> expected = {
        {ActionItemFocus::everything, {"You", "Ana", "Others"}},
        {ActionItemFocus::today, {"You"}},
        {ActionItemFocus::overdue, {}},
        {ActionItemFocus::upcoming, {"You", "Others"}},
        {ActionItemFocus::undated, {}},
        {ActionItemFocus::highPriority, {"Others"}},
    };
    // The expected map is read with at(), which throws for a missing key, so a focus added to the
    // list fails here until the table has a row for it.
    for (const ActionItemFocus focus : allActionItemFocuses) {
        SCOPED_TRACE(std::string(toString(focus)));
        std::vector<std::string> owners;
        for (const auto& group : overview.groupsMatching(ActionItemFilter::all, focus, "", ActionItemSort::timeline,
                                                         now, calendar)) {
            for (const ActionItem& item : group.items) {
                owners.push_back(item.owner);
            }
        }
        EXPECT_EQ(owners, expected.at(focus));
    }
    // On 22 March the open Portuguese item is overdue and the done one is not.
    std::vector<std::string> overdue;
    // All three due dates, 13, 14 and 21 March, have passed by then, so the done mark is what
    // keeps Ana's item out.
    for (const auto& group : overview.groupsMatching(ActionItemFilter::all, ActionItemFocus::overdue, "",
                                                     ActionItemSort::timeline, local(2025, 3, 22, 10), calendar)) {
        for (const ActionItem& item : group.items) {
            overdue.push_back(item.owner);
        }
    }
    EXPECT_EQ(overdue, (std::vector<std::string>{"You", "Others"}));

    // The checklist, saved outside the library.
    fs::create_directories(base() / "Exports");
    const fs::path destination = base() / "Exports" / "checklist.md";
    // Only the filter is given here, so the done item goes into the checklist as well.
    service.exportActionItems(overview.groupsMatching(ActionItemFilter::all), destination).get();
    const std::string checklist = readFile(destination);
    EXPECT_TRUE(checklist.starts_with("# Mirvak action items\n\n## Budget planning\n\nMeeting: 2025-03-12\n\n"))
        << checklist;
    EXPECT_NE(checklist.find("- [ ] Send the budget report to finance \xE2\x80\x94 You \xC2\xB7 Due 2025-03-13 \xC2\xB7 0:10\n"),
              std::string::npos)
        << checklist;
    EXPECT_NE(checklist.find("- [x] Can you book the room for next Friday? \xE2\x80\x94 Ana \xC2\xB7 Due 2025-03-21 \xC2\xB7 0:20\n"),
              std::string::npos)
        << checklist;
    // The priority stands between the owner and the due date. The other two lines show that
    // nothing is printed there for an item whose priority was never raised.
    EXPECT_NE(checklist.find("- [ ] Vou mandar o contrato at\xC3\xA9 sexta-feira. \xE2\x80\x94 Others \xC2\xB7 High priority "
                             "\xC2\xB7 Due 2025-03-14 \xC2\xB7 0:30\n"),
              std::string::npos)
        << checklist;
}

// The console a person or an acceptance check drives, as a real process.
class ArtifactsConsoleTest : public ActionItemsEndToEndTest {
protected:
    ChildProcess::Output console(std::vector<std::string> arguments) const {
        // The library option goes before the verb, so callers pass just the verb and its
        // arguments.
        arguments.insert(arguments.begin(), {"--library", root().string()});
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "artifacts-console";
        options.arguments = std::move(arguments);
        // Starts from the current environment and replaces only TZ, so the child keeps the other
        // variables while its dates follow the fixture's zone.
        auto environment = ChildProcess::currentEnvironment();
        environment["TZ"] = zone;
        options.environment = environment;
        return ChildProcess::run(options);
    }
};

// Each console call is a separate process, so whatever one verb leaves for the next has to go
// through the library on disk.
TEST_F(ArtifactsConsoleTest, ImportRescanApplyOverviewAndChecklist) {
    const fs::path folder = addWednesdayMeeting();
    const fs::path mic = base() / "mic.json";
    writeFile(mic, R"([{"start": 10, "end": 13, "text": "I will send the budget report tomorrow."}])");
    const auto imported = console({"import-transcript", folder.string(), "mic/main", mic.string()});
    ASSERT_TRUE(imported.status.succeeded()) << imported.standardError;

    const auto loaded = console({"action-items", "load", folder.string()});
    ASSERT_TRUE(loaded.status.succeeded()) << loaded.standardError;
    // The whole object is compared, so an unscanned meeting must print no "document" key at all,
    // not even a null one.
    EXPECT_EQ(json::parse(loaded.standardOutput), nlohmann::json({{"hasTranscripts", true}}));

    const auto rescanned = console({"action-items", "rescan", folder.string()});
    ASSERT_TRUE(rescanned.status.succeeded()) << rescanned.standardError;
    const nlohmann::json document = json::parse(rescanned.standardOutput).at("document");
    ASSERT_EQ(document.at("items").size(), 1u);
    const std::string id = document.at("items")[0].at("id").get<std::string>();
    // Noon in São Paulo, printed in UTC.
    EXPECT_EQ(document.at("items")[0].at("dueDate"), "2025-03-13T15:00:00Z");

    const auto applied =
        console({"action-items", "apply", folder.string(), R"({"kind": "setDone", "id": ")" + id + R"(", "done": true})"});
    ASSERT_TRUE(applied.status.succeeded()) << applied.standardError;
    EXPECT_TRUE(json::parse(applied.standardOutput).at("items")[0].at("isDone").get<bool>());

    // No item has this id. The refusal has to arrive as exit code 1 with the message on standard
    // error.
    const auto refused = console({"action-items", "apply", folder.string(), R"({"kind": "dismiss", "id": "x-none"})"});
    EXPECT_EQ(refused.status.code, 1);
    EXPECT_EQ(refused.standardError, "This action item was removed or changed. Reload the meeting and try again.\n");

    // Imports the same words again as a correction, so the done mark set above has to survive a
    // new revision before the overview looks for it.
    const auto corrected = console({"import-transcript", folder.string(), "mic/main", mic.string(), "--correcting"});
    ASSERT_TRUE(corrected.status.succeeded()) << corrected.standardError;

    // 13:00 UTC is 10:00 in São Paulo, on the day the item is due. The done filter combined with
    // the today focus still finds it.
    const auto overview = console({"action-items", "overview", "--filter", "done", "--focus", "today", "--now",
                                   "2025-03-13T13:00:00Z"});
    ASSERT_TRUE(overview.status.succeeded()) << overview.standardError;
    const nlohmann::json groups = json::parse(overview.standardOutput).at("groups");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].at("items")[0].at("id"), id);

    const fs::path destination = base() / "checklist.md";
    const auto exported = console({"action-items", "checklist", destination.string(), "--filter", "all"});
    ASSERT_TRUE(exported.status.succeeded()) << exported.standardError;
    EXPECT_NE(readFile(destination).find("- [x] I will send the budget report tomorrow. \xE2\x80\x94 You"),
              std::string::npos)
        << readFile(destination);

    // A destination inside a meeting's folder is refused, and no file may be left there.
    const auto inside = console({"action-items", "checklist", (folder / "list.md").string(), "--filter", "all"});
    EXPECT_EQ(inside.status.code, 1);
    EXPECT_FALSE(fs::exists(folder / "list.md"));
}

} // namespace
} // namespace mirvak
