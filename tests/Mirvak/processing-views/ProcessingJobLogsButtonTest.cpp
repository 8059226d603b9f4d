// The "Show logs" control with its model: a lookup the test answers, a
// reveal that records what it is handed, and once the real catalog
// service's lookup over a library on disk.
#include "Mirvak/processing-views/ProcessingJobLogsButton.h"

#include "Mirvak/catalog/CatalogService.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/library/Meeting.h"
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

ProcessingJob failedJob(const std::string& id) {
    ProcessingJob job;
    job.id = id;
    job.state = ProcessingJobState::failed;
    return job;
}

class ProcessingJobLogsButtonTest : public testing::Test {
protected:
    std::unique_ptr<ProcessingJobLogsButton> make(const ProcessingJob& job, bool commandsEnabled = true) {
        return std::make_unique<ProcessingJobLogsButton>(
            job, service, commandsEnabled,
            [this](const ProcessingJob& asked, std::function<void(ProcessingJobLogsButton::LookupOutcome)> answer) {
                lookups.push_back(asked.id);
                answers.push_back(std::move(answer));
            },
            [this](const Files& files) { revealed.push_back(files); });
    }
    void answer(ProcessingJobLogsButton::LookupOutcome outcome) {
        ASSERT_FALSE(answers.empty()) << "no lookup runs";
        auto reply = std::move(answers.front());
        answers.pop_front();
        reply(std::move(outcome));
    }
    static bool enabled(ProcessingJobLogsButton& button) { return button.findChild<QPushButton*>()->isEnabled(); }
    static QString shownProblem(ProcessingJobLogsButton& button) {
        auto* label = button.findChild<QLabel*>();
        return label->isVisibleTo(&button) ? label->text() : QString();
    }

    test::TemporaryFolder folder;
    CatalogService service{Archive(folder.path() / "Library")};
    std::vector<std::string> lookups;
    std::deque<std::function<void(ProcessingJobLogsButton::LookupOutcome)>> answers;
    std::vector<Files> revealed;
};

TEST_F(ProcessingJobLogsButtonTest, EachControlKeepsOneModelOfItsOwn) {
    auto first = make(failedJob("job-1"));
    auto second = make(failedJob("job-2"));
    ProcessingJobLogsModel& model = first->model();
    EXPECT_FALSE(model.request());
    EXPECT_FALSE(model.problem());
    EXPECT_FALSE(model.activeRequestID());

    first->showLogs();
    answer(Files{});
    ASSERT_TRUE(model.problem());
    EXPECT_NE(&second->model(), &model);
    EXPECT_FALSE(second->model().request());
    EXPECT_FALSE(second->model().problem());

    // The list shows the control again: same model, same request and problem.
    const Uuid requestID = model.request()->id;
    first->update(failedJob("job-1"), true);
    EXPECT_EQ(&first->model(), &model);
    EXPECT_EQ(model.request()->id, requestID);
    EXPECT_EQ(model.problem(), ProcessingJobLogsButton::noLogsMessage);
}

TEST_F(ProcessingJobLogsButtonTest, APressLooksUpTheJobAndRevealsExactlyTheFilesFound) {
    auto button = make(failedJob("job-1"));
    ProcessingJobLogsModel& model = button->model();
    model.setProblem("an earlier problem");
    QSignalSpy changes(&model, &ProcessingJobLogsModel::changed);

    button->findChild<QPushButton*>()->click();
    EXPECT_THAT(lookups, ElementsAre("job-1"));
    ASSERT_TRUE(model.request());
    EXPECT_EQ(model.request()->job.id, "job-1");
    EXPECT_EQ(model.activeRequestID(), model.request()->id);
    EXPECT_FALSE(model.problem());
    EXPECT_FALSE(enabled(*button));
    EXPECT_EQ(changes.count(), 3);

    // A second press while the lookup runs starts nothing.
    button->showLogs();
    EXPECT_EQ(lookups.size(), 1u);

    const Files found{"/l/job-1-B.log", "/l/job-1-A.log", "/l/job-1-C.log"};
    answer(found);
    EXPECT_THAT(revealed, ElementsAre(found));
    EXPECT_FALSE(model.activeRequestID());
    EXPECT_FALSE(model.problem());
    EXPECT_TRUE(enabled(*button));
}

TEST_F(ProcessingJobLogsButtonTest, ProblemsOfALookup) {
    // name | answer of the lookup | problem shown
    struct Case {
        const char* name;
        ProcessingJobLogsButton::LookupOutcome outcome;
        std::string problem;
    };
    const std::vector<Case> cases{
        {"no saved logs", Files{}, "No saved logs were found for this processing job."},
        {"refused", std::make_exception_ptr(CatalogError::invalid("Choose a failed processing job to show its logs.")),
         "Choose a failed processing job to show its logs."},
        {"another error", std::make_exception_ptr(std::runtime_error("disk went away")), "disk went away"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto button = make(failedJob("job-1"));
        button->showLogs();
        answer(row.outcome);
        EXPECT_EQ(button->model().problem(), row.problem);
        EXPECT_EQ(shownProblem(*button).toStdString(), row.problem);
        EXPECT_FALSE(button->model().activeRequestID());
        EXPECT_TRUE(enabled(*button));
        EXPECT_THAT(revealed, IsEmpty());
    }
}

TEST_F(ProcessingJobLogsButtonTest, AnAnswerToAnEarlierRequestIsDropped) {
    auto button = make(failedJob("job-1"));
    button->showLogs();
    // The request changed while the lookup ran (a newer one took its place).
    button->model().setRequest(ProcessingJobLogsModel::Request{Uuid::random(), failedJob("job-1")});
    answer(Files{"/l/job-1-A.log"});
    EXPECT_THAT(revealed, IsEmpty());
    EXPECT_FALSE(button->model().problem());
    EXPECT_FALSE(button->model().activeRequestID());
}

TEST_F(ProcessingJobLogsButtonTest, WithoutCommandsThePressDoesNothing) {
    auto button = make(failedJob("job-1"), false);
    EXPECT_FALSE(enabled(*button));
    button->showLogs();
    EXPECT_THAT(lookups, IsEmpty());
    EXPECT_FALSE(button->model().request());
    button->update(failedJob("job-1"), true);
    EXPECT_TRUE(enabled(*button));
}

TEST_F(ProcessingJobLogsButtonTest, TheDefaultLookupRevealsTheJobsSavedLogsSortedByName) {
    const Archive archive(folder.path() / "Library");
    Meeting meeting("Weekly sync", 100.0, {Source{"application_audio", "Application audio", "audio"}}, std::nullopt);
    meeting.state = SessionState::finalized;
    const fs::path directory = archive.create(meeting);
    ProcessingJob job = failedJob(std::string(64, 'a'));
    job.request.meetingID = Archive::read(directory).id();
    job.request.directory = directory.string();
    const fs::path logs = directory / "processing" / "worker-logs";
    fs::create_directories(logs);
    const Files expected{logs / (job.id + "-0A1B2C3D-0000-4000-8000-00000000000A.log"),
                         logs / (job.id + "-1A1B2C3D-0000-4000-8000-00000000000B.log")};
    for (const fs::path& file : {expected[1], expected[0]}) {
        std::ofstream(file) << "log";
    }

    ProcessingJobLogsButton button(job, service, true, {},
                                   [this](const Files& files) { revealed.push_back(files); });
    button.showLogs();
    ASSERT_TRUE(test::processEventsUntil([&] { return !button.model().activeRequestID(); }));
    EXPECT_THAT(revealed, ElementsAre(expected));
    EXPECT_FALSE(button.model().problem());

    // Without logs in the folder, the service's refusal shows under the
    // button.
    for (const fs::path& file : expected) {
        fs::remove(file);
    }
    button.showLogs();
    ASSERT_TRUE(test::processEventsUntil([&] { return !button.model().activeRequestID(); }));
    EXPECT_EQ(button.model().problem(), "No matching worker logs remain for this processing job.");
    EXPECT_THAT(revealed, ElementsAre(expected));
    button.resize(button.sizeHint().expandedTo(QSize(320, 0)));
    button.grab().save(QString::fromStdString(test::testArtifact("processing-job-logs-button.png").string()));
}

} // namespace
} // namespace mirvak
