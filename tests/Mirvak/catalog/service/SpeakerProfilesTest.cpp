/*
 * Exercises the per-meeting store of speaker names and avatars: reading it, saving one speaker at
 * a time, and the conditions under which either is refused. The fixture puts one meeting with a
 * transcript revision on disk and derives speaker keys from that revision; the tests then go
 * through CatalogService and compare the returned map, the raw JSON file or the error text. They
 * also pin the order of the checks in a save: a bad appearance is reported ahead of a corrupt
 * file, and a wrong location ahead of an unknown speaker.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/SpeakerReview.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stop_token>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class SpeakerProfilesTest : public test::LibraryFixture {
protected:
    // OnlyAMeetingOfTheLiveArchive calls this again after deleting the library, so it has to work
    // from an empty disk and must reassign `folder` and the three keys rather than assume their
    // first values.
    void SetUp() override {
        folder = addMeeting();
        // Two named speakers and a group label on the microphone track.
        TranscriptDocument revision("R1", meetingAt(folder).id(), "mic/main", "model", "en",
                                    {{"u1", 0, 1, "Hello.", "Ana", std::nullopt},
                                     {"u2", 1, 2, "Hi.", "Bruno", std::nullopt},
                                     {"u3", 2, 3, "Yes!", "Multiple speakers", std::nullopt}});
        TranscriptArtifacts::save(revision, folder);
        // The keys come from an utterance together with its revision, so they match what the
        // service derives from the saved transcript. The group label gets a key as well, which
        // lets a later test show that having a key is not enough to be saved.
        ana = SpeakerReview::key(revision.utterances[0], revision);
        bruno = SpeakerReview::key(revision.utterances[1], revision);
        group = SpeakerReview::key(revision.utterances[2], revision);
    }
    // Reads the manifest anew on each call, so it can be used only while `folder` still holds the
    // meeting.
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    fs::path file() const { return folder / "speaker-profiles.json"; }
    // A failure inside the service surfaces at get(), which is why the error tests can wrap this
    // helper and `save` in `failure`.
    std::map<std::string, SpeakerProfileAppearance> load() { return service.speakerProfiles(entry()).get(); }
    void save(const std::string& key, SpeakerProfileAppearance appearance = {"Ana Lima", "star.fill"}) {
        service.saveSpeakerProfile(std::move(appearance), key, entry()).get();
    }
    static std::string upper(std::string text) {
        // The parameter is unsigned char because std::toupper is undefined for a negative char
        // value.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        return text;
    }
    // The description of any error of ours `body` throws.
    static std::string failure(const std::function<void()>& body) {
        try {
            body();
        } catch (const Error& error) {
            return error.description();
        }
        // Returned when nothing was thrown, so comparing with an expected message fails visibly if
        // a call wrongly succeeds. Exceptions of other types are not caught and fail the test
        // themselves.
        return "no error";
    }

    CatalogService service{archive()};
    fs::path folder;
    std::string ana, bruno, group;
};

TEST_F(SpeakerProfilesTest, NoFileReadsEmptyAndTheFirstSaveCreatesIt) {
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(service.speakerProfilesURL(entry()).get(), file());
    save(ana);
    EXPECT_EQ(load(), (std::map<std::string, SpeakerProfileAppearance>{{ana, {"Ana Lima", "star.fill"}}}));
    // The stored bytes are part of the contract here: two-space indentation, a space on both sides
    // of the colon, name before symbol, and no line break at the end.
    EXPECT_EQ(readFile(file()),
              "{\n  \"" + ana + "\" : {\n    \"name\" : \"Ana Lima\",\n    \"symbol\" : \"star.fill\"\n  }\n}");
}

TEST_F(SpeakerProfilesTest, SavingOneProfileKeepsTheOthers) {
    save(ana);
    // An empty name is accepted as long as there is a valid symbol; a later test shows that a
    // blank name with an empty symbol is not.
    save(bruno, {"", "leaf.fill"});
    // Saving under a key already present replaces that member, so two entries remain after three
    // saves.
    save(ana, {"Ana", "sun.max.fill"});
    EXPECT_EQ(load(), (std::map<std::string, SpeakerProfileAppearance>{{ana, {"Ana", "sun.max.fill"}},
                                                                       {bruno, {"", "leaf.fill"}}}));
}

TEST_F(SpeakerProfilesTest, FileStates) {
    // name | file content ("" none; "LINK" a symbolic link to a valid file)
    //      | what reading gives: the error, or "" for success | profiles read
    const std::string valid = R"({"name": "Ana", "symbol": "person.fill"})";
    // A stored key needs exactly 64 hexadecimal characters. These two miss the length by one on
    // either side, while keyG has the right length but ends in a letter outside the range.
    const std::string key63(63, 'a');
    const std::string key65(65, 'a');
    const std::string keyG = std::string(63, 'a') + "g";
    struct Case {
        const char* name;
        std::string content;
        std::string error;
        std::size_t profiles;
    };
    const std::vector<Case> cases = {
        {"missing", "", "", 0},
        {"empty object", "{}", "", 0},
        {"upper-case key", "{\"" + upper(bruno) + "\": " + valid + "}", "", 1},
        {"63-character key", "{\"" + key63 + "\": " + valid + "}", "Invalid meeting speaker profile.", 0},
        {"65-character key", "{\"" + key65 + "\": " + valid + "}", "Invalid meeting speaker profile.", 0},
        {"letter beyond f", "{\"" + keyG + "\": " + valid + "}", "Invalid meeting speaker profile.", 0},
        {"bad symbol", "{\"" + bruno + "\": {\"name\": \"Ana\", \"symbol\": \"gear\"}}",
         "Choose a valid speaker name and avatar.", 0},
        {"link", "LINK", "A saved artifact has an unexpected file type or symbolic link.", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Removes the previous row's file. For a symbolic link this deletes the link itself and
        // not the file it points to.
        fs::remove(file());
        const fs::path target = base() / "elsewhere.json";
        writeFile(target, "{\"" + bruno + "\": " + valid + "}");
        if (item.content == "LINK") {
            fs::create_symlink(target, file());
        } else if (!item.content.empty()) {
            writeFile(file(), item.content);
        }
        // Reads through the link in the link row, so there it holds the content of `target`. Only
        // the rows that expect an error compare it later.
        const std::string before = readFile(file());

        if (item.error.empty()) {
            EXPECT_EQ(load().size(), item.profiles);
            // Saving over a file that was read successfully must add to it: with the upper-case
            // key already stored, the count goes from 1 to 2.
            save(ana);
            const auto after = load();
            EXPECT_EQ(after.size(), item.profiles + 1) << "the other members are kept";
            EXPECT_EQ(after.at(ana), (SpeakerProfileAppearance{"Ana Lima", "star.fill"}));
            continue;
        }
        EXPECT_EQ(failure([&] { load(); }), item.error);
        // One bad member makes the whole file unusable for saving too, with the same message as
        // reading, so a save cannot drop entries it was unable to understand.
        EXPECT_EQ(failure([&] { save(ana); }), item.error);
        EXPECT_EQ(readFile(file()), before) << "a refused save leaves the file as it was";
        EXPECT_EQ(readFile(target), "{\"" + bruno + "\": " + valid + "}") << "nothing is written through a link";
        // Equal content alone would not reveal a link replaced by a regular file holding the same
        // bytes, so the file type is checked separately.
        EXPECT_EQ(fs::is_symlink(file()), item.content == "LINK");
    }
}

TEST_F(SpeakerProfilesTest, OnlyAMeetingOfTheLiveArchive) {
    // name | the entry to use
    struct Case {
        const char* name;
        // A function and not a ready entry, because building one changes the disk. It must run
        // inside the loop, after the previous row has been cleared and `folder` set again.
        std::function<ArchiveEntry()> entry;
    };
    const std::vector<Case> cases = {
        {"the library root", [&] { return ArchiveEntry(root(), meetingAt(folder)); }},
        {"outside the library",
         [&] {
             fs::copy(folder, base() / "outside", fs::copy_options::recursive);
             return ArchiveEntry(base() / "outside", meetingAt(folder));
         }},
        {"a link inside the library to a meeting outside",
         [&] {
             fs::copy(folder, base() / "away", fs::copy_options::recursive);
             fs::create_directory_symlink(base() / "away", root() / "linked");
             return ArchiveEntry(root() / "linked", meetingAt(folder));
         }},
        {"the folder holds another meeting",
         [&] {
             // Both halves of the entry are real, but the manifest belongs to the first meeting
             // and the directory to the second.
             const fs::path other = addMeeting("Other");
             return ArchiveEntry(other, meetingAt(folder));
         }},
        {"in the trash",
         [&] {
             // The manifest has to be read before the move, since `folder` is gone afterwards.
             const Meeting meeting = meetingAt(folder);
             return ArchiveEntry(archive().moveToTrash(folder, meeting.id()), meeting);
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const ArchiveEntry target = item.entry();
        EXPECT_EQ(failure([&] { service.speakerProfiles(target).get(); }), "Choose a meeting in the live archive.");
        // The location comes before the transcripts: an unknown speaker of a
        // meeting outside the live archive is refused for its place.
        EXPECT_EQ(failure([&] { service.saveSpeakerProfile({"Ana", "star.fill"}, "0", target).get(); }),
                  "Choose a meeting in the live archive.");
        // This key does belong to a speaker of the transcript, so the place is the only reason
        // left to refuse.
        EXPECT_EQ(failure([&] { service.saveSpeakerProfile({"Ana", "star.fill"}, ana, target).get(); }),
                  "Choose a meeting in the live archive.");
        EXPECT_FALSE(fs::exists(target.directory / "speaker-profiles.json"));
        EXPECT_FALSE(fs::exists(base() / "away" / "speaker-profiles.json"));
        // Deleting the library removes the link in it but not the directory behind the link, so
        // the copies outside need their own removal before SetUp builds the next row's meeting.
        fs::remove_all(root());
        fs::remove_all(base() / "outside");
        fs::remove_all(base() / "away");
        SetUp();
    }
}

TEST_F(SpeakerProfilesTest, ASpeakerNoLongerAttributedIsRefused) {
    // Three keys that match no attributed speaker: the one of the group label, a well-formed one
    // that belongs to nobody, and a real one in upper case. The last shows that saving compares
    // keys exactly, although reading accepts upper case.
    for (const std::string& key : {group, std::string(64, 'a'), upper(ana)}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(failure([&] { save(key); }), "This speaker is no longer attributed in the current transcript.");
    }
    // A newer revision without Ana.
    TranscriptDocument newer("R2", meetingAt(folder).id(), "mic/main", "model", "en",
                             {{"u1", 0, 1, "Hi.", "Bruno", std::nullopt}});
    newer.parentVersionID = "R1";
    // Dated a minute after R1 so that it counts as the current transcript; the key from R1 then no
    // longer finds its speaker.
    newer.createdAt = Date{newer.createdAt.secondsSince1970 + 60};
    TranscriptArtifacts::save(newer, folder);
    EXPECT_EQ(failure([&] { save(ana); }), "This speaker is no longer attributed in the current transcript.");
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SpeakerProfilesTest, ABadAppearanceIsRefusedBeforeAnythingIsRead) {
    writeFile(file(), "not json");
    // The appearances fail on an unknown symbol, a line break in the name, and a blank name
    // without a symbol. Had the file been parsed first, its broken content would have produced a
    // different error.
    for (const SpeakerProfileAppearance& appearance :
         {SpeakerProfileAppearance{"Ana", "gear"}, SpeakerProfileAppearance{"Ana\n", "star.fill"},
          SpeakerProfileAppearance{"   ", ""}}) {
        SCOPED_TRACE(appearance.name + "|" + appearance.symbol);
        EXPECT_EQ(failure([&] { save(ana, appearance); }), "Choose a valid speaker name and avatar.");
    }
    EXPECT_EQ(readFile(file()), "not json");
}

TEST_F(SpeakerProfilesTest, ACancelledSaveWritesNothing) {
    std::stop_source stop;
    // Stopping before the call makes the outcome independent of timing.
    stop.request_stop();
    EXPECT_THROW(service.saveSpeakerProfile({"Ana", "star.fill"}, ana, entry(), stop.get_token()).get(),
                 CancellationError);
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
} // namespace mirvak
