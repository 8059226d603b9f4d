// The "Correct transcript" sheet against the real catalog service over a
// temporary library holding a machine revision: when Save is offered, what
// the new revision holds, the service's refusals shown in the sheet, and
// the sheet's keys and dismissal while a save runs.
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "tests/Mirvak/review/ReviewFixtures.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// A catalog service whose corrections wait until the test answers them.
class HeldCorrections : public CatalogService {
public:
    using CatalogService::CatalogService;
    std::future<TranscriptCorrectionResult> saveTranscriptCorrection(fs::path, std::string, std::string, std::string,
                                                                     std::optional<std::string>, bool) override {
        ++calls;
        answer = std::promise<TranscriptCorrectionResult>();
        return answer.get_future();
    }
    int calls = 0;
    std::promise<TranscriptCorrectionResult> answer;
};

// A finished meeting of a real library with one machine revision R1 of
// its microphone: "hello wrold" by Ana (speaker-1) at 12–15.5 s, and
// "budget review " (stored with a trailing space) by nobody.
class TranscriptCorrectionViewTest : public testing::Test {
public:
    void SetUp() override { folder = addMeeting(SessionState::finalized); }

    fs::path addMeeting(SessionState state) {
        Meeting meeting("Weekly sync", 100.0, {Source{"mic/main", "Built-in microphone", "microphone"}},
                        std::string("mic/main"));
        meeting.state = state;
        const fs::path created = Archive(temporary.path() / "Library").create(meeting);
        TranscriptDocument document("R1", meeting.id(), "mic/main", "pocketsphinx", "en",
                                    {TranscriptUtterance{"u1", 12, 15.5, "hello wrold", std::string("Ana"),
                                                         std::string("speaker-1")},
                                     TranscriptUtterance{"u2", 16, 18, "budget review ", std::nullopt, std::nullopt}});
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, created);
        revision = document;
        return created;
    }

    std::unique_ptr<TranscriptCorrectionView> sheet(std::size_t passage, CatalogService& on) {
        auto view = std::make_unique<TranscriptCorrectionView>(
            TranscriptCorrectionDraft{Uuid::random(), revision, revision.utterances[passage], {}}, folder, on,
            [this](const TranscriptCorrectionResult& result) { saved.push_back(result); }, [this] { return allowed; });
        view->show();
        return view;
    }
    std::unique_ptr<TranscriptCorrectionView> sheet(std::size_t passage) { return sheet(passage, service); }

    // Presses Save and waits for the sheet to close or to show a problem.
    void saveAndWait(TranscriptCorrectionView& view) {
        ASSERT_TRUE(view.saveButton()->isEnabled());
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        // Saved, the sheet closes; refused, it shows why.
        ASSERT_TRUE(processEventsUntil([&] { return !view.isVisible() || view.problem().has_value(); }));
    }

    TemporaryFolder temporary;
    CatalogService service{Archive(temporary.path() / "Library")};
    fs::path folder;
    TranscriptDocument revision;
    bool allowed = true;
    std::vector<TranscriptCorrectionResult> saved;
    std::unique_ptr<StoppedLockHolder> lockHolder;
};

TEST_F(TranscriptCorrectionViewTest, SaveIsOfferedOnlyForARealChange) {
    // Columns: row name, text typed, speaker typed, Save enabled.
    const struct {
        const char* name;
        QString text;
        QString speaker;
        bool enabled;
    } rows[] = {
        {"as opened", "hello wrold", "Ana", false},
        {"spaces and line breaks only", "  \n\t ", "Ana", false},
        {"a trailing space added", "hello wrold ", "Ana", false},
        {"the speaker padded", "hello wrold", " Ana\n", false},
        {"the text changed", "hello world", "Ana", true},
        {"the speaker cleared", "hello wrold", "", true},
        {"the speaker renamed", "hello wrold", "Bea", true},
    };
    const auto view = sheet(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view->textEditor()->setPlainText(row.text);
        view->speakerField()->setText(row.speaker);
        EXPECT_EQ(view->saveButton()->isEnabled(), row.enabled);
    }
}

TEST_F(TranscriptCorrectionViewTest, OpensWithThePassageAndItsPlace) {
    const auto view = sheet(1);
    EXPECT_EQ(view->windowTitle(), "Correct transcript");
    EXPECT_EQ(view->width(), 600);
    EXPECT_EQ(view->textEditor()->toPlainText(), "budget review ");
    EXPECT_EQ(view->textEditor()->accessibleName(), "Corrected transcript text");
    EXPECT_GE(view->textEditor()->minimumHeight(), 160);
    EXPECT_EQ(view->speakerField()->text(), "") << "no speaker: an empty field";
    EXPECT_EQ(view->speakerField()->placeholderText(), "Unknown");
    EXPECT_TRUE(view->saveButton()->isDefault());

    // The source as the meeting names it, else its id; the times as the
    // review writes offsets.
    TranscriptCorrectionDraft draft{Uuid::random(), revision, revision.utterances[0], {}};
    EXPECT_EQ(TranscriptCorrectionView::caption(draft), "mic/main · 0:12–0:15");
    draft.sourceName = "Application audio";
    draft.utterance.start = 3725.4;
    draft.utterance.end = 3731.9;
    EXPECT_EQ(TranscriptCorrectionView::caption(draft), "Application audio · 1:02:05–1:02:11");
}

TEST_F(TranscriptCorrectionViewTest, AStoredTrailingSpaceSavedUneditedGoes) {
    const auto view = sheet(1);
    EXPECT_TRUE(view->saveButton()->isEnabled()) << "the trimmed text differs from the stored one";
    saveAndWait(*view);
    ASSERT_EQ(saved.size(), 1u);
    const TranscriptDocument& written = saved[0].document;
    EXPECT_EQ(written.utterances[1].text, "budget review");
    EXPECT_EQ(written.parentVersionID, std::optional<std::string>("R1"));
    EXPECT_EQ(written.revisionOrigin, TranscriptDocument::RevisionOrigin::userCorrection);
    EXPECT_EQ(TranscriptArtifacts::loadRevision(written.id, folder), written) << "as stored";
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

TEST_F(TranscriptCorrectionViewTest, TheSpeakerChangesOnlyWhenTheFieldDoes) {
    {
        SCOPED_TRACE("the text alone");
        const auto view = sheet(0);
        view->textEditor()->setPlainText("hello world");
        saveAndWait(*view);
        ASSERT_EQ(saved.size(), 1u);
        const TranscriptUtterance& passage = saved[0].document.utterances[0];
        EXPECT_EQ(passage.text, "hello world");
        EXPECT_EQ(passage.speaker, std::optional<std::string>("Ana"));
        EXPECT_EQ(passage.speakerID, std::optional<std::string>("speaker-1"));
        EXPECT_EQ(passage.start, 12);
        EXPECT_EQ(passage.end, 15.5);
    }
    {
        SCOPED_TRACE("the speaker cleared, from the new revision");
        revision = saved[0].document;
        const auto view = sheet(0);
        view->speakerField()->clear();
        saveAndWait(*view);
        ASSERT_EQ(saved.size(), 2u);
        const TranscriptUtterance& passage = saved[1].document.utterances[0];
        EXPECT_FALSE(passage.speaker);
        EXPECT_FALSE(passage.speakerID);
    }
}

TEST_F(TranscriptCorrectionViewTest, RefusalsShowInTheSheetWithTheTypedValuesKept) {
    const std::string badSpeaker = "Use a speaker name of at most 240 characters without control characters";
    // Columns: row name, what the library holds beforehand, speaker typed,
    // message.
    const struct {
        const char* name;
        std::function<void(TranscriptCorrectionViewTest&)> arrange;
        QString speaker;
        std::string message;
    } rows[] = {
        {"241 characters", [](auto&) {}, QString(241, 'a'), badSpeaker},
        {"a tab", [](auto&) {}, "A\tna", badSpeaker},
        {"a meeting still recording", [](auto& t) { t.folder = t.addMeeting(SessionState::recording); }, "Ana",
         "Finish recording before correcting its transcript"},
        {"a newer revision",
         [](auto& t) {
             t.service.saveTranscriptCorrection(t.folder, "R1", "u2", "budget", std::nullopt, false).get();
         },
         "Ana", "A newer revision is available. Open it before making this correction."},
        // The save gives up after its bound rather than wait for a holder
        // that never goes on.
        {"another process holding the transcripts, stopped",
         [](auto& t) { t.lockHolder = std::make_unique<StoppedLockHolder>(t.folder, t.temporary.path()); }, "Ana",
         std::string(TranscriptArtifacts::WriteLock::busyMessage)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        folder = addMeeting(SessionState::finalized);
        row.arrange(*this);
        const std::size_t before = TranscriptArtifacts::loadAll(folder).size();
        const auto view = sheet(0);
        view->textEditor()->setPlainText("hello world");
        view->speakerField()->setText(row.speaker);
        saveAndWait(*view);
        EXPECT_EQ(view->problem(), std::optional(row.message));
        EXPECT_TRUE(view->problemLabel()->isVisible());
        EXPECT_EQ(view->problemLabel()->text().toStdString(), row.message);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->textEditor()->toPlainText(), "hello world");
        EXPECT_EQ(view->speakerField()->text(), row.speaker);
        EXPECT_TRUE(view->saveButton()->isEnabled()) << "ready to amend";
        EXPECT_TRUE(saved.empty());
        EXPECT_EQ(TranscriptArtifacts::loadAll(folder).size(), before);
        lockHolder.reset();
    }
}

TEST_F(TranscriptCorrectionViewTest, AFailedSaveThenAGoodOneReportsOnce) {
    const auto view = sheet(0);
    view->textEditor()->setPlainText("hello world");
    view->speakerField()->setText("A\tna");
    saveAndWait(*view);
    ASSERT_TRUE(view->problem());
    saveArtifact(*view, "transcript-correction-failed.png");

    view->speakerField()->setText("Ana Lima");
    saveAndWait(*view);
    EXPECT_FALSE(view->problem()) << "the next save clears the problem first";
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].document.utterances[0].speaker, std::optional<std::string>("Ana Lima"));
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

TEST_F(TranscriptCorrectionViewTest, WhileSavingNothingClosesTheSheet) {
    HeldCorrections held{Archive(temporary.path() / "Library")};
    const auto view = sheet(0, held);
    view->textEditor()->setPlainText("hello world");
    saveArtifact(*view, "transcript-correction-editing.png");
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return held.calls == 1; }));
    EXPECT_TRUE(view->isSaving());
    EXPECT_EQ(view->saveButton()->text(), "Saving…");
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_FALSE(view->textEditor()->isEnabled());
    EXPECT_FALSE(view->speakerField()->isEnabled());
    saveArtifact(*view, "transcript-correction-saving.png");

    QTest::keyClick(view.get(), Qt::Key_Escape);
    view->reject();
    QCloseEvent close;
    QApplication::sendEvent(view.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    view->save();
    EXPECT_EQ(held.calls, 1) << "a second press while saving";
    EXPECT_TRUE(view->isVisible());

    TranscriptCorrectionResult result;
    result.document = revision;
    result.document.id = "NEW";
    held.answer.set_value(result);
    ASSERT_TRUE(processEventsUntil([&] { return !view->isVisible(); }));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].document.id, "NEW");
}

TEST_F(TranscriptCorrectionViewTest, PicturesInBothSchemes) {
    for (const Theme::Scheme scheme : {Theme::Scheme::dark, Theme::Scheme::light}) {
        useScheme(scheme);
        allowed = scheme == Theme::Scheme::light;
        const auto view = sheet(1);
        view->textEditor()->setPlainText("budget review for Thursday");
        saveArtifact(*view, std::string("transcript-correction-") +
                                (scheme == Theme::Scheme::dark ? "dark-unavailable" : "light-editing") + ".png");
    }
}

TEST_F(TranscriptCorrectionViewTest, KeysFollowTheFocusedField) {
    HeldCorrections held{Archive(temporary.path() / "Library")};
    const auto view = sheet(0, held);
    view->activateWindow();
    // Return in the text is a line break, not a save.
    view->textEditor()->setFocus();
    view->textEditor()->moveCursor(QTextCursor::End);
    QTest::keyClick(view->textEditor(), Qt::Key_Return);
    EXPECT_EQ(view->textEditor()->toPlainText(), "hello wrold\n");
    EXPECT_EQ(held.calls, 0);
    EXPECT_FALSE(view->saveButton()->isEnabled()) << "a trailing line break alone is no change";
    // Return elsewhere presses the default button, only while it is enabled.
    QTest::keyClick(view->speakerField(), Qt::Key_Return);
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(held.calls, 0);
    view->speakerField()->setText("Bea");
    QTest::keyClick(view->speakerField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return held.calls == 1; }));
    held.answer.set_exception(std::make_exception_ptr(Error("Disk full")));
    ASSERT_TRUE(processEventsUntil([&] { return !view->isSaving(); }));
    // Escape closes the sheet once no save runs, without saving.
    QTest::keyClick(view->speakerField(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Rejected);
    EXPECT_TRUE(saved.empty());
}

TEST_F(TranscriptCorrectionViewTest, UnavailableCorrectionsKeepTheDraft) {
    HeldCorrections held{Archive(temporary.path() / "Library")};
    allowed = false;
    const auto view = sheet(0, held);
    view->textEditor()->setPlainText("hello world");
    EXPECT_TRUE(view->unavailableLabel()->isVisible());
    EXPECT_EQ(view->unavailableLabel()->text().toStdString(), TranscriptCorrectionView::unavailableNotice);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    view->save();
    EXPECT_FALSE(view->isSaving());

    allowed = true;
    view->refresh();
    EXPECT_FALSE(view->unavailableLabel()->isVisible());
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->textEditor()->toPlainText(), "hello world");

    // Unavailable again before the save starts: no call, no message.
    view->save();
    EXPECT_TRUE(view->isSaving());
    allowed = false;
    ASSERT_TRUE(processEventsUntil([&] { return !view->isSaving(); }));
    EXPECT_EQ(held.calls, 0);
    EXPECT_FALSE(view->problem());
    EXPECT_EQ(view->textEditor()->toPlainText(), "hello world");
}

} // namespace
} // namespace mirvak::test
