/*
 * Feeds inputs to the transcript panel as its window would and checks the header, the revision
 * labels, find and follow, and which derived work is redone. One call to setInputs() updates the
 * header at once and may start an index build, a layout and a search, whose results arrive later
 * through the event loop. Tests therefore read counters and visibility directly but wait with
 * processEventsUntil() for an index, a reading or matches. Find and follow compete for the same
 * panel: finding turns following off, and turning following on takes the focus from the field.
 * Several tests also save pictures of the panel as artifacts.
 */
#include "Mirvak/review/transcript/TranscriptPanel.h"

#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/review/transcript/TranscriptPassageListRules.h"
#include "Mirvak/review/transcript/TranscriptRevisionPicker.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;
using test::ScriptedMediaPlayer;
using test::testArtifact;

// Handles what is already queued and does not wait for work on other threads; tests that need such
// a result use processEventsUntil() instead.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A revision of `count` passages of two seconds; every third one speaks of
// the budget.
TranscriptDocument revision(const std::string& id, std::size_t count = 9, const std::string& source = "app") {
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < count; ++i) {
        TranscriptUtterance passage;
        passage.id = "p" + std::to_string(i);
        // Passages start every 2 s and last 1.8 s, leaving gaps of 0.2 s: p2 runs from 4.0 to 5.8
        // s. With the default nine passages the budget is mentioned in p0, p3 and p6, which gives
        // the three matches the find test counts.
        passage.start = 2.0 * static_cast<double>(i);
        passage.end = passage.start + 1.8;
        passage.text = i % 3 == 0 ? "We went through the budget line by line." : "The launch moves to the spring.";
        passage.speaker = i % 2 == 0 ? "Ada" : "Grace";
        utterances.push_back(passage);
    }
    TranscriptDocument document(id, "meeting-1", source, "whisper-small", "en", utterances);
    // In UTC this is 05:46:40 on 6 December 2025. The label tests rely on the year and on the 40
    // seconds, which stay the same in time zones offset by whole minutes.
    document.createdAt = Date{1'765'000'000};
    return document;
}

class TranscriptPanelTest : public testing::Test {
protected:
    TranscriptPanelTest() {
        player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
        panel.resize(420, 720);
        TranscriptPanel::Actions actions;
        // Stands in for the window: the panel reports the choice, and the choice comes back as new
        // inputs. Starting from the current inputs keeps the other fields as they are.
        actions.selectTranscript = [this](const std::string& id) {
            TranscriptPanel::Inputs inputs = panel.inputs();
            inputs.selectedTranscriptID = id;
            panel.setInputs(inputs);
        };
        actions.seek = [](const PlaybackRequest&) {};
        actions.copyPassage = [](const std::string&) { return true; };
        // Records the id alone, so a test sees which revision was exported but not its passages.
        actions.exportSubtitles = [this](const TranscriptDocument& document) { exported.push_back(document.id); };
        actions.cancelExport = [this] { ++cancels; };
        panel.setActions(actions);
    }

    // `selected` need not be in the list; tests pass unknown ids to see what the panel shows then.
    TranscriptPanel::Inputs inputs(std::vector<TranscriptDocument> transcripts, const std::string& selected) {
        TranscriptPanel::Inputs in;
        in.transcripts = std::move(transcripts);
        in.sources = {{"app", "Meeting audio", "audio"}, {"mic", "Built-in microphone", "microphone"}};
        in.selectedTranscriptID = selected;
        in.playbackPlayer = &player;
        in.playbackAvailable = true;
        in.addNoteAllowed = true;
        return in;
    }

    // Shows one revision with its index built and following on.
    void showFollowing() {
        panel.setInputs(inputs({revision("rev-1")}, "rev-1"));
        panel.show();
        panel.activateWindow();
        // Index and reading are built apart and may finish in either order, so both are awaited.
        ASSERT_TRUE(processEventsUntil([&] { return panel.follow().hasIndex() && panel.reading(); }));
        // 4.5 s falls into p2, so there is a playing passage to follow when following is turned
        // on.
        player.play(4.5);
        settle();
        panel.follow().setFollowing(true);
        ASSERT_TRUE(panel.follow().isFollowing());
    }

    // The player and the find model are declared before the panel, so they are destroyed after it
    // and its pointers to them stay valid throughout.
    ScriptedMediaPlayer player;
    int searches = 0;
    // The panel does not own a find model it is given: this one outlives it.
    std::unique_ptr<TranscriptFindModel> find = std::make_unique<TranscriptFindModel>(
        [this](auto passages, std::string query, std::string locale, std::stop_token) {
            // The search runs right here and returns a future that is already fulfilled, so
            // counting calls counts the searches the panel asked for, without a thread in between.
            ++searches;
            std::promise<TranscriptFindResults> promise;
            promise.set_value(TranscriptFind::search(*passages, query, locale, [] {}));
            return promise.get_future();
        },
        "");
    TranscriptPanel panel{nullptr, find.get()};
    std::vector<std::string> exported;
    int cancels = 0;
};

// --- Header ----------------------------------------------------------------------

TEST_F(TranscriptPanelTest, HeaderLinesFollowTheirInputs) {
    // The fields up to `exporting` are what the row sets up; those after it are what the header
    // must show. `exporting` is also the expected visibility of the progress.
    struct Case {
        const char* name;
        std::vector<TranscriptDocument> transcripts;
        std::string selected;
        bool exportGiven;
        bool cancelGiven;
        bool exporting;
        bool picker;
        bool exportButton;
        bool exportEnabled;
        bool findArea;
        bool cancel;
    };
    const std::vector<Case> cases = {
        {"no revisions", {}, "", true, true, true, false, false, false, false, true},
        {"unknown selection", {revision("rev-1")}, "rev-9", true, true, false, true, false, true, false, false},
        {"no export action", {revision("rev-1")}, "rev-1", false, true, false, true, false, true, true, false},
        {"exporting", {revision("rev-1")}, "rev-1", true, true, true, true, true, false, true, true},
        {"exporting without cancel", {revision("rev-1")}, "rev-1", true, false, true, true, true, false, true, false},
        {"idle", {revision("rev-1")}, "rev-1", true, true, false, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptPanel::Actions actions;
        if (c.exportGiven) {
            actions.exportSubtitles = [](const TranscriptDocument&) {};
        }
        if (c.cancelGiven) {
            actions.cancelExport = [] {};
        }
        // Actions decide part of the visibility, as the row without an export action shows, so
        // both they and the inputs are set anew for each row.
        panel.setActions(actions);
        TranscriptPanel::Inputs in = inputs(c.transcripts, c.selected);
        in.isExporting = c.exporting;
        in.exportProblem = "The folder is read-only.";
        in.exportNotice = "Saved subtitles to Meeting.vtt";
        panel.setInputs(in);
        // The panel is never shown in this test, so isVisible() would be false for every part.
        // isHidden() reads the part's own flag and works without a window.
        EXPECT_EQ(!panel.revisionPicker()->isHidden(), c.picker);
        EXPECT_EQ(!panel.exportButton()->isHidden(), c.exportButton);
        // Enabled depends on the export alone: the rows that are exporting expect a disabled
        // button, the others an enabled one, even where the button is hidden.
        EXPECT_EQ(panel.exportButton()->isEnabled(), c.exportEnabled);
        EXPECT_EQ(!panel.findArea()->isHidden(), c.findArea);
        EXPECT_EQ(!panel.exportProgress()->isHidden(), c.exporting);
        // A button keeps its own flag when something around it is hidden, so cancel counts as
        // offered when the progress shows too.
        EXPECT_EQ(!panel.exportProgress()->isHidden() && !panel.cancelExportButton()->isHidden(), c.cancel);
        EXPECT_FALSE(panel.exportProblemLabel()->isHidden()) << "problem and notice show without revisions too";
        EXPECT_FALSE(panel.exportNoticeLabel()->isHidden());
        if (c.picker && c.selected == "rev-9") {
            // "rev-9" is not in the list. The picker must not fall back to the first entry, which
            // would look like a selection nobody made.
            EXPECT_EQ(panel.revisionPicker()->currentIndex(), -1) << "the picker shows no selection";
        }
    }
    // The problem line comes before the notice.
    QLayout* lines = panel.exportProblemLabel()->parentWidget()->layout();
    EXPECT_LT(lines->indexOf(panel.exportProblemLabel()), lines->indexOf(panel.exportNoticeLabel()));
}

TEST_F(TranscriptPanelTest, ExportTakesTheStoredRevisionAndCancelGoesBack) {
    panel.setInputs(inputs({revision("rev-1"), revision("rev-2")}, "rev-2"));
    panel.exportButton()->click();
    EXPECT_EQ(exported, std::vector<std::string>{"rev-2"});

    // Under a speaker filter the whole stored revision goes; a speaker
    // document whose id is not stored exports nothing.
    TranscriptPanel::Inputs filtered = inputs({revision("rev-1")}, "rev-1");
    filtered.speakerFilterID = "person-ada";
    // Same id as the stored revision but three passages instead of nine, as a document narrowed to
    // one speaker would be.
    filtered.speakerDocument = revision("rev-1", 3);
    panel.setInputs(filtered);
    panel.exportButton()->click();
    EXPECT_EQ(exported, (std::vector<std::string>{"rev-2", "rev-1"}));
    // The id is what links a speaker document to its stored revision; with an id that is not in
    // the list there is no whole revision to hand over.
    filtered.speakerDocument = revision("rev-elsewhere", 3);
    panel.setInputs(filtered);
    EXPECT_FALSE(panel.exportButton()->isHidden()) << "the button shows";
    panel.exportButton()->click();
    // The list still holds the two exports from before, so an unchanged size means that the click
    // did not reach the action.
    EXPECT_EQ(exported.size(), 2u) << "but pressing it does nothing";

    TranscriptPanel::Inputs exporting = inputs({revision("rev-1")}, "rev-1");
    exporting.isExporting = true;
    panel.setInputs(exporting);
    // click() does nothing on a disabled button, so the count below also shows that cancelling is
    // enabled during an export.
    panel.cancelExportButton()->click();
    EXPECT_EQ(cancels, 1);
}

TEST_F(TranscriptPanelTest, RevisionLabelsNameTheSourceTheOriginAndTheDate) {
    const std::vector<Source> sources = {{"app", "Meeting audio", "audio"}};
    TranscriptDocument machine = revision("rev-1");
    TranscriptDocument tagged = revision("rev-2");
    tagged.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    TranscriptDocument corrected = revision("rev-3");
    corrected.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
    // Its source is not in the list, so the label falls back to the source id.
    TranscriptDocument orphan = revision("rev-4", 9, "gone-source");
    // Copies that only wrote the names another track read, as the
    // processing writes them: the parent's origin and fields, their own id.
    TranscriptDocument named = machine;
    // The copy is recognised by its id being the one derived from its parent's. `child` below has
    // a parent as well but an id of its own, and must not get the names part.
    named.id = namesRevisionID(machine.id);
    named.parentVersionID = machine.id;
    TranscriptDocument namedTagged = tagged;
    namedTagged.id = namesRevisionID(tagged.id);
    namedTagged.parentVersionID = tagged.id;
    // A child under another id is no such copy.
    TranscriptDocument child = tagged;
    child.id = "rev-5";
    child.parentVersionID = tagged.id;
    const struct {
        const TranscriptDocument& document;
        std::string prefix;
    } cases[] = {
        {machine, "Meeting audio · "},
        {tagged, "Meeting audio · Speaker tags · "},
        {corrected, "Meeting audio · User correction · "},
        {orphan, "gone-source · "},
        {named, "Meeting audio · Names from other tracks · "},
        {namedTagged, "Meeting audio · Speaker tags · Names from other tracks · "},
        {child, "Meeting audio · Speaker tags · "},
    };
    for (const auto& c : cases) {
        // A fixed locale keeps the form of date and time independent of the machine the test runs
        // on.
        const std::string label = TranscriptPanel::revisionLabel(c.document, sources, "en_US");
        // rfind() with position 0 matches at the very start or not at all, so this is a test for
        // the prefix.
        EXPECT_EQ(label.rfind(c.prefix, 0), 0u) << label;
        const std::string names = "Names from other tracks";
        // The prefix alone is not enough where the names part must be missing, so its presence is
        // compared in both directions.
        EXPECT_EQ(label.find(names) != std::string::npos, c.prefix.find(names) != std::string::npos) << label;
        // An abbreviated date with the year, then a short time.
        EXPECT_NE(label.find("2025"), std::string::npos) << label;
        // Searching from behind the prefix makes sure the colon belongs to the time.
        EXPECT_NE(label.find(':', c.prefix.size()), std::string::npos) << label;
    }
}

TEST_F(TranscriptPanelTest, ThePickerTellsEveryRevisionApart) {
    // Revisions of one track made close together, as processing and
    // corrections write them. Columns of a revision: its id (none: the copy
    // that wrote names into the one before), origin, seconds after the
    // first; then what its label says before the date, whether the date
    // gives the seconds, and the number after it.
    using Origin = TranscriptDocument::RevisionOrigin;
    // Describes one revision and its expected label together. The first three fields build the
    // document, the last three say what its label must look like.
    struct Made {
        std::optional<std::string> id;
        std::optional<Origin> origin;
        double after = 0;
        std::string kind;
        bool seconds = false;
        std::string number;
    };
    struct Case {
        const char* name;
        std::vector<Made> revisions;
    };
    // Labels get longer just as far as needed. Different kinds are told apart already by their
    // text; the same kind within one minute needs seconds, as with the copies at :41 and :43; the
    // same kind within one second, as with the two corrections at :40, needs a number too.
    const std::vector<Case> cases = {
        {"the original and the copy that wrote names",
         {{"rev-1", std::nullopt, 0, "", false, ""},
          {std::nullopt, std::nullopt, 1, " · Names from other tracks", false, ""}}},
        {"names written twice in one minute",
         {{"rev-1", Origin::speakerAttribution, 0, " · Speaker tags", false, ""},
          {std::nullopt, Origin::speakerAttribution, 1, " · Speaker tags · Names from other tracks", true, ""},
          {std::nullopt, Origin::speakerAttribution, 3, " · Speaker tags · Names from other tracks", true, ""}}},
        {"two corrections in one second",
         {{"rev-1", Origin::userCorrection, 0, " · User correction", true, " (1)"},
          {"rev-2", Origin::userCorrection, 0, " · User correction", true, " (2)"},
          {"rev-3", std::nullopt, 0, "", false, ""}}},
    };
    const std::vector<Source> sources = {{"app", "Application audio", "audio"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TranscriptDocument> revisions;
        for (const Made& made : c.revisions) {
            // "copy" is a placeholder: a row without an id gets its real one below, once its
            // parent is known.
            TranscriptDocument document = revision(made.id.value_or("copy"));
            document.revisionOrigin = made.origin;
            document.createdAt = Date{document.createdAt.secondsSince1970 + made.after};
            if (!made.id) {
                // The parent is the revision added just before, so in the second case the last
                // copy descends from the first copy and not from "rev-1".
                document.parentVersionID = revisions.back().id;
                document.id = namesRevisionID(revisions.back().id);
            }
            revisions.push_back(std::move(document));
        }
        const std::vector<std::string> labels = TranscriptPanel::revisionLabels(revisions, sources, "en_US");
        // The loop below indexes labels and revisions together, so their number has to agree
        // before it starts.
        ASSERT_EQ(labels.size(), revisions.size());
        for (std::size_t index = 0; index < labels.size(); ++index) {
            const Made& made = c.revisions[index];
            const std::string& label = labels[index];
            // The label a revision would have on its own, to the minute and without a number; it
            // is the yardstick for rows that need nothing more.
            const std::string minute = TranscriptPanel::revisionLabel(revisions[index], sources, "en_US");
            EXPECT_EQ(label.rfind("Application audio" + made.kind + " · ", 0), 0u) << label;
            // For a row without a number this holds for any text; there the comparison with the
            // minute label or the seconds does the checking.
            EXPECT_TRUE(label.ends_with(made.number)) << label;
            if (made.seconds) {
                // The base time ends in 40 seconds, so a copy made 3 seconds later must show
                // ":43".
                const int second = 40 + static_cast<int>(made.after);
                EXPECT_NE(label.find(":" + std::to_string(second)), std::string::npos) << label;
            } else {
                EXPECT_EQ(label, minute + made.number);
            }
        }
        // A set drops duplicates, so equal sizes mean that no two labels are the same.
        EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());

        // The picker shows them so, the latest selected.
        TranscriptPanel::Inputs in = inputs(revisions, revisions.back().id);
        in.sources = sources;
        panel.setInputs(in);
        std::vector<std::string> shown;
        for (int index = 0; index < panel.revisionPicker()->count(); ++index) {
            shown.push_back(panel.revisionPicker()->itemText(index).toStdString());
        }
        // Compares texts and order: the picker lists the revisions as they were given.
        EXPECT_EQ(shown, labels);
        EXPECT_EQ(panel.revisionPicker()->currentText().toStdString(), labels.back());
        // The distance from the first case gives a number from 1 to 3, so the cases do not
        // overwrite each other's picture.
        const std::string shot = "transcript-revision-picker-" + std::to_string(&c - cases.data() + 1) + ".png";
        ASSERT_TRUE(panel.grab().save(QString::fromStdString(testArtifact(shot).string())));
    }
}

TEST_F(TranscriptPanelTest, TheClosedPickerKeepsTheTimeOfEachNamesCopy) {
    // A track transcribed twice, an hour apart, each time followed by the
    // copy that wrote the names read in the other tracks: the two copies
    // differ by their time alone.
    std::vector<TranscriptDocument> revisions;
    for (const std::string id : {"rev-1", "rev-2"}) {
        TranscriptDocument machine = revision(id);
        // The first transcription is at the base time and the second 3600 s later; each copy
        // follows one second after its own parent. The list is then original, copy, original,
        // copy, which puts the copies at 1 and 3.
        machine.createdAt = Date{1'765'000'000.0 + (id == "rev-1" ? 0 : 3600)};
        TranscriptDocument names = machine;
        names.id = namesRevisionID(machine.id);
        names.parentVersionID = machine.id;
        names.createdAt = Date{machine.createdAt.secondsSince1970 + 1};
        revisions.push_back(machine);
        revisions.push_back(names);
    }
    const std::vector<Source> sources = {{"app", "Application audio", "audio"}};
    // No locale is given here, so these labels have the form the picker uses by default and can be
    // compared with its text.
    const std::vector<std::string> labels = TranscriptPanel::revisionLabels(revisions, sources);
    // The pane at its first width, and narrower and wider.
    for (const int width : {380, 300, 720}) {
        SCOPED_TRACE(width);
        panel.resize(width, 720);
        std::vector<QString> shown;
        for (const std::size_t copy : {1u, 3u}) {
            TranscriptPanel::Inputs in = inputs(revisions, revisions[copy].id);
            in.sources = sources;
            panel.setInputs(in);
            panel.show();
            settle();
            // The accessor gives a more general type; the shortened text is found only on
            // TranscriptRevisionPicker.
            auto* picker = dynamic_cast<TranscriptRevisionPicker*>(panel.revisionPicker());
            ASSERT_NE(picker, nullptr);
            const QString label = QString::fromStdString(labels[copy]);
            ASSERT_TRUE(label.contains("Names from other tracks")) << labels[copy];
            // currentText() stays the full label whatever the width; what is drawn in the closed
            // picker comes from shownText().
            EXPECT_EQ(picker->currentText(), label);
            const QString closed = picker->shownText();
            // The time of day, the label's last part, is there whole.
            const QString time = label.section(", ", -1);
            // section() with -1 takes what follows the last ", ". From "Jan 2, 2027, 10:14 AM"
            // that is "10:14 AM", the one part in which the two copies differ.
            EXPECT_TRUE(closed.endsWith(time)) << closed.toStdString() << " | " << labels[copy];
            EXPECT_TRUE(closed.startsWith("Applic")) << closed.toStdString();
            EXPECT_LE(picker->fontMetrics().horizontalAdvance(closed), picker->width()) << closed.toStdString();
            // Of the three widths only 720 has room for the whole label; at 380 and 300 the text
            // has to be shortened.
            EXPECT_EQ(closed == label, width == 720) << closed.toStdString();
            // The whole label on hover and for a screen reader.
            EXPECT_EQ(picker->toolTip(), label);
            EXPECT_EQ(picker->accessibleDescription(), label);
            shown.push_back(closed);
            const std::string shot =
                "transcript-revision-picker-names-copy-" + std::to_string(copy) + "-" + std::to_string(width) + ".png";
            ASSERT_TRUE(panel.grab().save(QString::fromStdString(testArtifact(shot).string())));
        }
        // Both are copies of the same track and kind, so if shortening took the time away they
        // would read the same.
        EXPECT_NE(shown[0], shown[1]) << "the closed picker tells the two copies apart";
    }
}

TEST(TranscriptRevisionPickerRules, ClosedTextKeepsBothEnds) {
    // The rooms below are measured with this same font, so the borders between the cases hold
    // whichever font the machine has.
    const QFontMetrics metrics(QApplication::font());
    const QString label = "Application audio \u00B7 Names from other tracks \u00B7 Jan 2, 2027, 10:14 AM";
    // What follows the track's name once an ellipsis stands for the date. Put behind "Appl…" it
    // gives the narrowest text that still keeps the kind whole.
    const QString withoutDate = " \u00B7 Names from other tracks \u00B7 \u2026 10:14 AM";
    // name, room in pixels, whether it is shortened, whether the kind of
    // revision stays whole
    const struct {
        const char* name;
        // Neighbouring rows differ by one pixel on purpose: full width against one less, then the
        // narrowest room for the kind against one less. An error of one pixel in the fitting would
        // move a row to the wrong side.
        int room;
        bool shortened;
        bool kind;
    } cases[] = {
        {"room for all of it", metrics.horizontalAdvance(label), false, true},
        {"a little short: the date goes", metrics.horizontalAdvance(label) - 1, true, true},
        {"room for four letters of the track", metrics.horizontalAdvance("Appl\u2026" + withoutDate), true, true},
        {"less: the middle goes", metrics.horizontalAdvance("Appl\u2026" + withoutDate) - 1, true, false},
        {"half of it", metrics.horizontalAdvance(label) / 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = TranscriptRevisionPicker::closedText(label, metrics, c.room);
        // Fitting the room comes first: a text wider than the room would be cut off by the picker
        // and lose its time.
        EXPECT_LE(metrics.horizontalAdvance(text), c.room);
        EXPECT_EQ(text != label, c.shortened) << text.toStdString();
        EXPECT_TRUE(text.startsWith("Appl")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("10:14 AM")) << text.toStdString();
        // The ellipsis appears exactly when something was left out, so an untouched label must not
        // contain one.
        EXPECT_EQ(text.contains(QChar(0x2026)), c.shortened) << text.toStdString();
        EXPECT_EQ(text.contains("Names from other tracks"), c.kind) << text.toStdString();
    }
    // A label without a kind loses its middle.
    const QString plain = "Application audio \u00B7 Jan 2, 2027, 10:14 AM";
    // One pixel short is the smallest shortage there is, and there is no kind in the middle to
    // protect.
    const QString cut = TranscriptRevisionPicker::closedText(plain, metrics, metrics.horizontalAdvance(plain) - 1);
    EXPECT_TRUE(cut.startsWith("Appl")) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith("10:14 AM")) << cut.toStdString();
}

// --- Focus and following ------------------------------------------------------------

TEST_F(TranscriptPanelTest, FocusOnAppearOnlyWithCommandsAndNotLater) {
    {
        TranscriptPanel::Inputs in = inputs({revision("rev-1")}, "rev-1");
        in.focusesFindOnAppear = true;
        // The wish to focus is there when the panel appears, but commands are off. The chance
        // passes with that first showing and is not made up for when commands return.
        in.commandsEnabled = false;
        panel.setInputs(in);
        panel.show();
        panel.activateWindow();
        settle();
        EXPECT_FALSE(panel.findField()->hasFocus());
        in.commandsEnabled = true;
        panel.setInputs(in);
        settle();
        EXPECT_FALSE(panel.findField()->hasFocus()) << "commands coming back later bring no focus";
        // Shown again (the pane hidden and revealed for a find), it asks
        // for the focus once more.
        const std::int64_t requests = panel.find().focusRequest();
        // The request counter is compared instead of the focus itself, since it tells a new
        // request from focus left over from before.
        panel.hide();
        panel.show();
        EXPECT_TRUE(processEventsUntil([&] { return panel.find().focusRequest() == requests + 1; }));
    }
    // Without a find model passed in, this panel makes its own, so the search below does not go
    // through the fixture's counting one.
    TranscriptPanel other{nullptr};
    TranscriptPanel::Inputs in = inputs({revision("rev-1")}, "rev-1");
    in.focusesFindOnAppear = true;
    other.setInputs(in);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return other.findField()->hasFocus(); }));
    EXPECT_FALSE(other.follow().isFollowing());
    // The panel's own find model, as the window has it.
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    // sendEvent() delivers the key before it returns, but the search it starts finishes later,
    // hence the wait. "b" matches the passages about the budget, which makes moving between
    // matches possible.
    QApplication::sendEvent(other.findField(), &b);
    EXPECT_TRUE(processEventsUntil([&] { return other.find().canMove(); })) << other.findStatus()->text().toStdString();
}

TEST_F(TranscriptPanelTest, FindingStopsFollowingAndFollowingTakesTheFocusFromFind) {
    showFollowing();
    // Three ways into find that must all end following: the command, a click into the field, and
    // typing while the field has no focus.
    const struct {
        const char* name;
        std::function<void()> act;
    } finds[] = {
        {"the find command", [&] { panel.find().requestFocus(); }},
        {"clicking into the field", [&] { panel.findField()->setFocus(Qt::MouseFocusReason); }},
        {"typing", [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
             QApplication::sendEvent(panel.findField(), &key);
         }},
    };
    for (const auto& find : finds) {
        SCOPED_TRACE(find.name);
        // Following is turned off first so that the click on the toggle always switches it on,
        // whatever state the round before left.
        panel.follow().setFollowing(false);
        panel.followToggle()->click();
        settle();
        ASSERT_TRUE(panel.follow().isFollowing());
        EXPECT_FALSE(panel.findField()->hasFocus()) << "turning following on takes the focus from the field";
        EXPECT_TRUE(panel.followToggle()->isChecked());
        find.act();
        settle();
        EXPECT_FALSE(panel.follow().isFollowing());
        EXPECT_FALSE(panel.followToggle()->isChecked());
        EXPECT_FALSE(panel.follow().scrollRequest());
    }
    // Just the last row typed anything; the command and the click must leave the query empty, or
    // the text would be longer.
    EXPECT_EQ(panel.find().query(), "b");
    // Escape clears; Return moves to the next match.
    panel.find().setQuery("budget");
    ASSERT_TRUE(processEventsUntil([&] { return panel.find().canMove(); }))
        << panel.findStatus()->text().toStdString();
    // Nine passages with the word in every third one give three matches, and a new query starts at
    // the first.
    EXPECT_EQ(panel.findStatus()->text(), "1 of 3 matching passages");
    EXPECT_FALSE(panel.clearFindButton()->isHidden());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(panel.findField(), &enter);
    EXPECT_EQ(panel.findStatus()->text(), "2 of 3 matching passages");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(panel.findField(), &escape);
    EXPECT_EQ(panel.find().query(), "");
    // The model and the field are checked apart, because Escape has to clear both or they would
    // disagree about the query.
    EXPECT_EQ(panel.findField()->text(), "");
    EXPECT_TRUE(panel.clearFindButton()->isHidden());
}

TEST_F(TranscriptPanelTest, CommandsOffDropFocusAndScrollingAndCommandsBackScrollAtOnce) {
    showFollowing();
    panel.follow().requestScroll();
    ASSERT_TRUE(panel.follow().scrollRequest());
    panel.findField()->setFocus();
    // Giving the field the focus can turn following off, so following is set afterwards. Called on
    // the model it leaves the focus alone, unlike the toggle, so both states hold at once for the
    // checks below.
    panel.follow().setFollowing(true);
    ASSERT_TRUE(panel.findField()->hasFocus());
    EXPECT_TRUE(panel.publishesFind());

    TranscriptPanel::Inputs in = panel.inputs();
    in.commandsEnabled = false;
    panel.setInputs(in);
    settle();
    EXPECT_FALSE(panel.findField()->hasFocus());
    // The scroll request goes while following stays on, so the panel stops moving but knows to go
    // on when commands return.
    EXPECT_FALSE(panel.follow().scrollRequest());
    EXPECT_FALSE(panel.followToggle()->isEnabled());
    EXPECT_FALSE(panel.publishesFind()) << "the window's find commands see no model";
    EXPECT_TRUE(panel.follow().isFollowing()) << "following itself stays on";

    in.commandsEnabled = true;
    panel.setInputs(in);
    // No events are processed after setInputs(), so the request has to be made within that call
    // and not with the next playback sample.
    EXPECT_TRUE(panel.follow().scrollRequest()) << "a scroll to the playing passage right away";
    EXPECT_TRUE(panel.followToggle()->isEnabled());
}

// --- Keys of the derived work ----------------------------------------------------------

TEST_F(TranscriptPanelTest, OnlyWhatChangedIsRedone) {
    // The second revision differs in source and length as well, so switching to it needs a new
    // index and a new layout.
    panel.setInputs(inputs({revision("rev-1"), revision("rev-2", 4, "mic")}, "rev-1"));
    panel.show();
    ASSERT_TRUE(processEventsUntil([&] { return panel.follow().hasIndex() && panel.reading(); }));
    settle();
    // The counters are taken after the first load has settled; from here on just the differences
    // matter.
    const int loads = panel.followLoads();
    const int layouts = panel.readingRuns();
    const int syncs = panel.syncs();
    const int searched = searches;

    // Each row names one change and the extra runs it may cause: syncs, index loads, layouts. The
    // rows build on each other, as every round starts from the panel's current inputs.
    const struct {
        const char* name;
        std::function<void(TranscriptPanel::Inputs&)> change;
        int syncs, loads, layouts;
    } changes[] = {
        {"the microphone", [](TranscriptPanel::Inputs& in) { in.playbackMicrophoneID = "mic"; }, 1, 0, 0},
        {"a renamed source", [](TranscriptPanel::Inputs& in) { in.sources[0].name = "Call audio"; }, 1, 0, 0},
        {"another player item", [&](TranscriptPanel::Inputs&) {
             player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
         },
         1, 0, 0},
        {"nothing", [](TranscriptPanel::Inputs&) {}, 0, 0, 0},
        {"the revision", [](TranscriptPanel::Inputs& in) { in.selectedTranscriptID = "rev-2"; }, 0, 1, 1},
    };
    // Running totals instead of fresh readings, so an extra run in one row shows there and cannot
    // be hidden by the next.
    int expectedSyncs = syncs, expectedLoads = loads, expectedLayouts = layouts;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        TranscriptPanel::Inputs in = panel.inputs();
        c.change(in);
        panel.setInputs(in);
        expectedSyncs += c.syncs;
        expectedLoads += c.loads;
        expectedLayouts += c.layouts;
        // Read straight after setInputs(): the counters go up when work is started, not when its
        // result arrives.
        EXPECT_EQ(panel.syncs(), expectedSyncs);
        EXPECT_EQ(panel.followLoads(), expectedLoads);
        EXPECT_EQ(panel.readingRuns(), expectedLayouts);
    }
    ASSERT_TRUE(processEventsUntil([&] { return panel.reading() && panel.reading()->revisionID == "rev-2"; }));
    EXPECT_EQ(panel.follow().revisionID(), "rev-2");

    // The query alone: a search, the same layout and index.
    panel.find().setQuery("budget");
    ASSERT_TRUE(processEventsUntil([&] { return searches > searched; }));
    EXPECT_EQ(panel.readingRuns(), expectedLayouts);
    EXPECT_EQ(panel.followLoads(), expectedLoads);

    // A speaker filter rebuilds all three.
    const int before = searches;
    TranscriptPanel::Inputs in = panel.inputs();
    in.speakerFilterID = "person-ada";
    // The revision id stays "rev-2", so comparing ids alone would miss this change; the filter has
    // to count as well.
    in.speakerDocument = revision("rev-2", 2, "mic");
    panel.setInputs(in);
    EXPECT_EQ(panel.readingRuns(), expectedLayouts + 1);
    EXPECT_EQ(panel.followLoads(), expectedLoads + 1);
    ASSERT_TRUE(processEventsUntil([&] { return searches > before; }));
}

TEST_F(TranscriptPanelTest, ASpeakerDocumentArrivingAfterItsFilterIsLoaded) {
    TranscriptPanel::Inputs in = inputs({revision("rev-1")}, "rev-1");
    // A filter whose document has not come yet must not show the unfiltered revision in the
    // meantime, so the panel stays without index, reading and find area.
    in.speakerFilterID = "person-ada";
    panel.setInputs(in);
    panel.show();
    settle();
    EXPECT_FALSE(panel.follow().hasIndex()) << "nothing to follow yet";
    EXPECT_FALSE(panel.reading());
    EXPECT_TRUE(panel.findArea()->isHidden());
    const int loads = panel.followLoads();

    in.speakerDocument = revision("rev-1", 3);
    panel.setInputs(in);
    // The filter and the selection are unchanged here, so the arrival of the document itself has
    // to trigger the load.
    EXPECT_EQ(panel.followLoads(), loads + 1);
    ASSERT_TRUE(processEventsUntil([&] { return panel.follow().hasIndex() && panel.reading(); }));
    // Three passages come from the speaker document; the stored revision has nine.
    EXPECT_EQ(panel.reading()->passages.size(), 3u);
}

// Joined without separators, ("ab", no filter) and ("a", filter "b") made
// one key, so the second revision's index was never built.
TEST_F(TranscriptPanelTest, FollowKeysOfDifferentRevisionsAndFiltersStayApart) {
    TranscriptPanel::Inputs first = inputs({revision("ab"), revision("a", 4)}, "ab");
    // Both speaker documents have two passages, so the keys cannot differ by length; the revision
    // ids and the filter have to keep them apart.
    first.speakerDocument = revision("ab", 2);
    TranscriptPanel::Inputs second = inputs({revision("ab"), revision("a", 4)}, "a");
    second.speakerFilterID = "b";
    second.speakerDocument = revision("a", 2);
    EXPECT_NE(TranscriptPanel::followKey(first), TranscriptPanel::followKey(second));

    panel.setInputs(first);
    panel.show();
    ASSERT_TRUE(processEventsUntil([&] { return panel.follow().hasIndex(); }));
    EXPECT_EQ(panel.follow().revisionID(), "ab");
    panel.setInputs(second);
    // Waits for the id together with the index, since the index of "ab" was there before the
    // switch.
    ASSERT_TRUE(processEventsUntil([&] { return panel.follow().revisionID() == "a" && panel.follow().hasIndex(); }));
}

TEST_F(TranscriptPanelTest, ALateLayoutOfAnEarlierRevisionIsDropped) {
    // 30,000 words take a while to lay out; the small revision is picked
    // while they are.
    TranscriptPanel::Inputs in = inputs({revision("long", 3000), revision("short", 3)}, "long");
    panel.setInputs(in);
    panel.show();
    // No events run between the two setInputs() calls, so a result for "long" cannot have been
    // delivered before "short" is chosen.
    in.selectedTranscriptID = "short";
    panel.setInputs(in);
    ASSERT_TRUE(processEventsUntil([&] { return panel.reading().has_value(); }));
    EXPECT_EQ(panel.reading()->revisionID, "short");
    settle();
    // Sleeping gives the long layout time to finish on its own thread; the settle() after it
    // delivers the result, if there is one, so that the check sees whether it was dropped.
    QThread::msleep(300);
    settle();
    EXPECT_EQ(panel.reading()->revisionID, "short") << "the long layout, finished later, is dropped";

    // Leaving the screen and coming back builds again.
    const int runs = panel.readingRuns();
    panel.hide();
    // Hiding the panel deactivates following at once, and showing it activates it again, without
    // waiting for events.
    EXPECT_FALSE(panel.follow().isActive());
    panel.show();
    EXPECT_TRUE(panel.follow().isActive());
    // The inputs are the same as before hiding, yet the layout runs once more, so a hidden panel
    // does not keep its earlier result as current.
    EXPECT_EQ(panel.readingRuns(), runs + 1);
}

// --- Pictures --------------------------------------------------------------------------

TEST_F(TranscriptPanelTest, Pictures) {
    // A second kind of revision gives the picker in the pictures two different labels.
    TranscriptDocument tagged = revision("rev-2");
    tagged.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme theme;
        theme.scheme = scheme;
        panel.setPalette(theme.windowPalette());
        const std::string suffix = scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png";
        const auto save = [&](const std::string& name) {
            // Layout changes and repaints are queued, so a picture taken without this could show
            // the state before.
            settle();
            ASSERT_TRUE(panel.grab().save(QString::fromStdString(testArtifact(name + suffix).string())));
        };

        // The inputs are built anew in both passes, so the dark pictures start from the same
        // exporting state as the light ones.
        TranscriptPanel::Inputs in = inputs({revision("rev-1"), tagged}, "rev-2");
        in.isExporting = true;
        in.exportProblem = "Could not write the subtitles: the folder is read-only.";
        in.exportNotice = "Saved subtitles to Design review.vtt";
        panel.setInputs(in);
        panel.show();
        ASSERT_TRUE(processEventsUntil([&] { return panel.reading() && panel.follow().hasIndex(); }));
        save("transcript-panel-exporting");

        in.isExporting = false;
        in.exportProblem.reset();
        in.exportNotice.reset();
        panel.setInputs(in);
        panel.find().setQuery("");
        save("transcript-panel-find-empty");
        panel.find().setQuery("budget");
        // Matches arrive through the event loop; without the wait the picture could show the list
        // before the search.
        ASSERT_TRUE(processEventsUntil([&] { return panel.find().canMove(); }));
        panel.find().move(false);
        save("transcript-panel-find-matches");
        panel.find().setQuery("helicopter");
        // No match leaves nothing to move to, so canMove() cannot signal the end of this search
        // and the status text is awaited instead.
        ASSERT_TRUE(processEventsUntil([&] { return panel.findStatus()->text() == "No matching passages"; }));
        save("transcript-panel-find-none");
        panel.find().setQuery("");
        // 6.5 s falls into p3, which runs from 6.0 to 7.8 s, so the picture shows a passage being
        // played.
        player.play(6.5);
        panel.follow().setFollowing(true);
        save("transcript-panel-following");
        panel.follow().setFollowing(false);
        // The next pass shows the panel again and so starts from a fresh appearance in the other
        // scheme.
        panel.hide();
    }
}

// The caption over the passages ("Transcripts may contain errors…") reads
// at 4.5 : 1 in either scheme, at start and after the desktop changed its
// scheme under the open panel.
TEST_F(TranscriptPanelTest, TheCaptionReadsInBothSchemesAndAfterTheSchemeChanges) {
    const auto themeOf = [](Theme::Scheme scheme) {
        Theme theme;
        theme.scheme = scheme;
        return theme;
    };
    const auto expectReadable = [&](const std::string& where) {
        SCOPED_TRACE(where);
        settle();
        TranscriptPassageList& list = *panel.passageList();
        // Row 0 is the caption, ahead of the passages. The text is checked before measuring, so a
        // changed row order fails here and not as a contrast of some other row.
        const QModelIndex caption = list.model()->index(0, 0);
        ASSERT_EQ(caption.data(Qt::DisplayRole).toString().toStdString(), TranscriptPassageListRules::captionText);
        const QImage shot = panel.grab().toImage();
        const QRect row = list.visualRect(caption);
        // visualRect() counts from the list's viewport while the picture covers the whole panel,
        // so the corner is moved into panel coordinates first.
        const QRect area(list.viewport()->mapTo(&panel, row.topLeft()), row.size());
        const test::AreaContrast seen = test::areaContrast(shot, area);
        // A failure names the two colours found, which tells whether the text or the background
        // kept the old scheme.
        EXPECT_GE(seen.ratio, 4.5) << seen.ink.name().toStdString() << " on " << seen.background.name().toStdString();
        ASSERT_TRUE(shot.save(QString::fromStdString(testArtifact("transcript-caption-" + where + ".png").string())));
    };
    for (const Theme::Scheme start : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme::Scheme other = start == Theme::Scheme::dark ? Theme::Scheme::light : Theme::Scheme::dark;
        const std::string startName = start == Theme::Scheme::dark ? "dark" : "light";
        const std::string otherName = start == Theme::Scheme::dark ? "light" : "dark";
        // The application's palette is set here, not the panel's, because a change of the
        // desktop's scheme reaches widgets that way.
        QApplication::setPalette(themeOf(start).windowPalette());
        panel.setInputs(inputs({revision("rev-1")}, "rev-1"));
        panel.show();
        ASSERT_TRUE(processEventsUntil([&] { return panel.reading().has_value(); }));
        expectReadable(startName);
        // The panel stays open and gets no new inputs, so the caption has to pick up the new
        // colours from the palette change alone.
        QApplication::setPalette(themeOf(other).windowPalette());
        expectReadable(startName + "-then-" + otherName);
        panel.hide();
    }
    // The palette belongs to the whole application and would otherwise carry over into the tests
    // that run after this one.
    QApplication::setPalette(Theme{}.windowPalette());
}

} // namespace
} // namespace mirvak
