// The "Show logs" control with its model: a lookup the test answers, a
// reveal that records what it is handed, and once the real catalog
// service's lookup over a library on disk.
#include "Mirvak/processing-views/ProcessingJobLogsButton.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Files = ProcessingJobLogsButton::Files;
using testing::ElementsAre;
using testing::IsEmpty;

// The three attempts matter to tests that pass a changed copy to update(): a copy with the same id
// and 0 or 4 attempts stands for another run of the job. Two calls with the same id agree in each
// field set here.
ProcessingJob failedJob(const std::string& id) {
    ProcessingJob job;
    job.id = id;
    job.state = ProcessingJobState::failed;
    job.attempts = 3;
    return job;
}

class ProcessingJobLogsButtonTest : public testing::Test {
protected:
    // The lookup callback only records what it got and parks the reply in answers, so a request
    // stays under way until the test calls answer(). Both callbacks capture the fixture, which
    // therefore has to outlive the button.
    std::unique_ptr<ProcessingJobLogsButton> make(const ProcessingJob& job, bool commandsEnabled = true) {
        return std::make_unique<ProcessingJobLogsButton>(
            job, service, commandsEnabled,
            [this](const ProcessingJob& asked, std::stop_token stop,
                   std::function<void(ProcessingJobLogsButton::LookupOutcome)> answer) {
                lookups.push_back(asked.id);
                stops.push_back(stop);
                answers.push_back(std::move(answer));
            },
            [this](const Files& files) { revealed.push_back(files); });
    }
    // Replies go out oldest first. Each one is taken off the queue before it is called, so a reply
    // that led to a new lookup would find the queue already consistent. The assertion leaves only
    // this helper, not the test that called it.
    void answer(ProcessingJobLogsButton::LookupOutcome outcome) {
        ASSERT_FALSE(answers.empty()) << "no lookup runs";
        auto reply = std::move(answers.front());
        answers.pop_front();
        reply(std::move(outcome));
    }
    static bool enabled(ProcessingJobLogsButton& button) { return button.button()->isEnabled(); }
    static QString label(ProcessingJobLogsButton& button) { return button.button()->text(); }
    // isVisibleTo asks whether the label would show if the button did, so this works for a control
    // that was never shown on screen. A hidden label yields an empty string even when it still
    // holds text.
    static QString shownProblem(ProcessingJobLogsButton& button) {
        auto* problem = button.findChild<ProblemLabel*>();
        return problem->isVisibleTo(&button) ? problem->text() : QString();
    }

    // Declared before the service so that the folder on disk is destroyed after it.
    test::TemporaryFolder folder;
    CatalogService service{Archive(folder.path() / "Library")};
    std::vector<std::string> lookups;
    std::deque<std::function<void(ProcessingJobLogsButton::LookupOutcome)>> answers;
    // A stop_token shares its state with its source, so the copy kept here still tells later
    // whether the control asked that lookup to stop.
    std::vector<std::stop_token> stops;
    std::vector<Files> revealed;
};

TEST_F(ProcessingJobLogsButtonTest, OnlyAFailedJobCanAskForItsLogs) {
    // The three states are tried in turn against one fixture. As none of them may start a lookup,
    // lookups stays empty throughout and needs no clearing between rounds.
    for (ProcessingJobState state :
         {ProcessingJobState::queued, ProcessingJobState::running, ProcessingJobState::succeeded}) {
        SCOPED_TRACE(std::string(toString(state)));
        ProcessingJob job = failedJob("job-1");
        job.state = state;
        auto button = make(job);
        EXPECT_FALSE(enabled(*button));
        button->showLogs();
        // Going straight to the model shows that it refuses by itself, not only because the button
        // in front of it is disabled.
        button->model().requestLogs(job);
        EXPECT_FALSE(button->model().request());
        EXPECT_THAT(lookups, IsEmpty());
    }
}

TEST_F(ProcessingJobLogsButtonTest, APressFindsTheLogsAndRevealsExactlyTheFilesFoundOnce) {
    auto button = make(failedJob("job-1"));
    ProcessingJobLogsModel& model = button->model();
    EXPECT_EQ(label(*button), "Show logs");

    button->button()->click();
    EXPECT_THAT(lookups, ElementsAre("job-1"));
    ASSERT_TRUE(model.request());
    EXPECT_EQ(model.activeRequestID(), model.request()->id);
    EXPECT_EQ(label(*button), QString::fromUtf8("Finding logs\u2026"));
    EXPECT_FALSE(enabled(*button));

    // A second press while the lookup runs starts nothing.
    button->showLogs();
    EXPECT_EQ(lookups.size(), 1u);

    // The names are out of order on purpose: B, A, C would come out differently if the control
    // sorted them. The matcher below takes the whole list as one element, so it also proves that
    // there was a single reveal.
    const Files found{"/l/job-1-B.log", "/l/job-1-A.log", "/l/job-1-C.log"};
    answer(found);
    EXPECT_THAT(revealed, ElementsAre(found));
    EXPECT_FALSE(model.isFinding());
    EXPECT_EQ(label(*button), "Show logs");
    EXPECT_TRUE(enabled(*button));

    // Each press is a new request and reveals again.
    const Uuid first = model.activeRequestID().value_or(Uuid::random());
    button->showLogs();
    ASSERT_TRUE(model.request());
    EXPECT_NE(model.request()->id, first);
    answer(found);
    EXPECT_EQ(revealed.size(), 2u);
}

TEST_F(ProcessingJobLogsButtonTest, ProblemsOfALookup) {
    // name | answer of the lookup | problem shown
    struct Case {
        const char* name;
        ProcessingJobLogsButton::LookupOutcome outcome;
        std::string problem;
    };
    // An empty list is a successful answer, yet it has to end as a problem and not as a reveal of
    // nothing. Its text stands alone, while the message of either kind of exception gets "Could
    // not show logs: " in front.
    const std::vector<Case> cases{
        {"no saved logs", Files{}, "No saved logs were found for this processing job."},
        {"refused", std::make_exception_ptr(CatalogError::invalid("No worker logs remain for this processing job.")),
         "Could not show logs: No worker logs remain for this processing job."},
        {"another error", std::make_exception_ptr(std::runtime_error("disk went away")),
         "Could not show logs: disk went away"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto button = make(failedJob("job-1"));
        button->showLogs();
        answer(row.outcome);
        EXPECT_EQ(button->model().problem(), row.problem);
        EXPECT_EQ(shownProblem(*button).toStdString(), row.problem);
        EXPECT_FALSE(button->model().isFinding());
        EXPECT_TRUE(enabled(*button));
        EXPECT_THAT(revealed, IsEmpty());
        // The next press clears the problem before its lookup.
        button->showLogs();
        EXPECT_FALSE(button->model().problem());
        // Answering the second lookup leaves no reply queued; otherwise the next row's answer()
        // would reach this row's button. That answer reveals a file, so revealed is emptied for
        // the next row too.
        answer(Files{"/l/a.log"});
        revealed.clear();
    }
}

TEST_F(ProcessingJobLogsButtonTest, WhatDropsARunningLookup) {
    // name | what happens while the lookup runs
    const std::vector<std::pair<const char*, std::function<void(ProcessingJobLogsButton&)>>> cases{
        {"the job was retried",
         [](ProcessingJobLogsButton& button) {
             ProcessingJob retried = failedJob("job-1");
             retried.state = ProcessingJobState::queued;
             // The state and the attempts both change here, from failed with 3 to queued with 0.
             retried.attempts = 0;
             button.update(retried, true);
         }},
        {"another attempt failed",
         [](ProcessingJobLogsButton& button) {
             ProcessingJob again = failedJob("job-1");
             // The id and the failed state stay the same, so the count going from 3 to 4 is all
             // that tells this failure from the one asked about.
             again.attempts = 4;
             button.update(again, true);
         }},
        {"commands went off", [](ProcessingJobLogsButton& button) { button.update(failedJob("job-1"), false); }},
        {"the control was hidden",
         [](ProcessingJobLogsButton& button) {
             // Qt sends a hide event only to a widget that was visible, so the control has to be
             // shown first.
             button.show();
             button.hide();
         }},
    };
    for (const auto& [name, interrupt] : cases) {
        SCOPED_TRACE(name);
        auto button = make(failedJob("job-1"));
        button->showLogs();
        ASSERT_EQ(stops.size(), 1u);
        interrupt(*button);
        EXPECT_TRUE(stops.back().stop_requested());
        EXPECT_FALSE(button->model().request());
        // The lookup answers although it was told to stop, as a worker may that had already
        // finished. The control has to ignore the late files: no reveal, no problem and no change
        // of label. The call also empties answers for the next row.
        answer(Files{"/l/job-1-A.log"});
        EXPECT_THAT(revealed, IsEmpty());
        EXPECT_FALSE(button->model().problem());
        EXPECT_FALSE(button->model().isFinding());
        EXPECT_EQ(label(*button), "Show logs");
        // The next row asserts that exactly one stop token was recorded, so the old one has to go.
        stops.clear();
        lookups.clear();
    }
}

TEST_F(ProcessingJobLogsButtonTest, AnErrorTextChangeOrALeaseRenewalKeepsTheRequest) {
    auto button = make(failedJob("job-1"));
    button->showLogs();
    ProcessingJob renewed = failedJob("job-1");
    // The id, state and attempts stay equal, so this is still the same failure and the answer
    // below must be revealed.
    renewed.lastError = "another text";
    button->update(renewed, true);
    EXPECT_TRUE(button->model().request());
    answer(Files{"/l/job-1-A.log"});
    EXPECT_EQ(revealed.size(), 1u);
}

TEST_F(ProcessingJobLogsButtonTest, CommandsTurnedOnAgainDoNotRestartTheRequest) {
    auto button = make(failedJob("job-1"), false);
    EXPECT_FALSE(enabled(*button));
    // The refused press is not remembered: once update() allows commands again, the button is
    // enabled but no lookup starts until someone presses.
    button->showLogs();
    EXPECT_THAT(lookups, IsEmpty());
    button->update(failedJob("job-1"), true);
    EXPECT_TRUE(enabled(*button));
    EXPECT_THAT(lookups, IsEmpty());
}

TEST_F(ProcessingJobLogsButtonTest, TheDefaultLookupRevealsTheJobsSavedLogsSortedByName) {
    const Archive archive(folder.path() / "Library");
    Meeting meeting("Weekly sync", 100.0, {Source{"application_audio", "Application audio", "audio"}}, std::nullopt);
    meeting.state = SessionState::finalized;
    const fs::path directory = archive.create(meeting);
    ProcessingJob job = failedJob(std::string(64, 'a'));
    // The id is read back from the folder just created, so that the job and the meeting on disk
    // agree.
    job.request.meetingID = Archive::read(directory).id();
    job.request.directory = directory.string();
    const fs::path logs = directory / "processing" / "worker-logs";
    fs::create_directories(logs);
    // A log's name is the job's id, a dash, a UUID and ".log". The two differ first at the UUID's
    // leading digit, so 0A1B sorts before 1A1B.
    const Files expected{logs / (job.id + "-0A1B2C3D-0000-4000-8000-00000000000A.log"),
                         logs / (job.id + "-1A1B2C3D-0000-4000-8000-00000000000B.log")};
    // Written in reverse, so the order in which the files were created cannot pass for sorting by
    // name.
    for (const fs::path& file : {expected[1], expected[0]}) {
        std::ofstream(file) << "log";
    }

    // The empty function in place of a lookup makes the control use the catalog service's own.
    ProcessingJobLogsButton button(job, service, true, {},
                                   [this](const Files& files) { revealed.push_back(files); });
    button.showLogs();
    // This lookup answers through the event loop, so events have to run until the model is no
    // longer finding; checking right after the press would be too early.
    ASSERT_TRUE(test::processEventsUntil([&] { return !button.model().isFinding(); }));
    EXPECT_THAT(revealed, ElementsAre(expected));
    EXPECT_FALSE(button.model().problem());

    // Without logs in the folder, the service's refusal shows under the
    // button.
    for (const fs::path& file : expected) {
        fs::remove(file);
    }
    button.showLogs();
    ASSERT_TRUE(test::processEventsUntil([&] { return !button.model().isFinding(); }));
    EXPECT_EQ(button.model().problem(), "Could not show logs: No matching worker logs remain for this processing job.");
    // Still the one list from the first press: the failed lookup revealed nothing.
    EXPECT_THAT(revealed, ElementsAre(expected));

    // Without the folder at all.
    fs::remove_all(logs);
    button.showLogs();
    ASSERT_TRUE(test::processEventsUntil([&] { return !button.model().isFinding(); }));
    EXPECT_EQ(button.model().problem(), "Could not show logs: No worker logs remain for this processing job.");
    // expandedTo takes the larger value in each direction, so the picture is at least 320 wide and
    // as high as the size hint asks.
    button.resize(button.sizeHint().expandedTo(QSize(320, 0)));
    button.grab().save(QString::fromStdString(test::testArtifact("processing-job-logs-button.png").string()));
}

} // namespace
} // namespace mirvak
