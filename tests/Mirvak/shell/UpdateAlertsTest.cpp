/*
 * Drives the real message boxes of UpdateAlerts without a user or an update server. A stub engine
 * gives the test the updater's listener, through which it asks for a relaunch, and a zero-delay
 * timer answers the box from inside its own event loop. The answer has to be scheduled before the
 * call that opens the box, because that call returns only once the box is closed.
 */
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/shell/UpdateAlerts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

class IdleEngine : public UpdateEngine {
public:
    void setListener(Listener* listener) override { this->listener = listener; }
    void start() override {}
    bool canCheckNow() const override { return true; }
    void checkUserInitiated() override {}
    void checkInBackground() override {}
    void checkInformationOnly() override {}
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    // Set by the updater and not owned; the test calls through it, so it is valid only while the
    // updater lives.
    Listener* listener = nullptr;
};

// Answers the next message box with the button of this text and records
// what it said.
struct Answer {
    QString text, informative;
    QStringList buttons;
    void with(const QString& button) {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed assertion leaves only this lambda, not the test around it.
            ASSERT_NE(box, nullptr);
            text = box->text();
            informative = box->informativeText();
            for (QAbstractButton* candidate : box->buttons()) {
                buttons << candidate->text();
            }
            for (QAbstractButton* candidate : box->buttons()) {
                if (candidate->text() == button) {
                    candidate->click();
                    return;
                }
            }
            // Without a matching button the box is still closed, so a renamed button fails the
            // test instead of blocking it.
            box->reject();
        });
    }
};

TEST(UpdateAlerts, AskBeforeRestartingAndReportFailedChecks) {
    test::ScopedEnvironment environment;
    environment.set("MIRVAK_RUNNING_TESTS", "1");
    test::TemporaryFolder folder;
    auto engine = std::make_shared<IdleEngine>();
    MirvakUpdater updates(std::make_shared<UserDefaults>(folder.path() / "defaults.json"), std::nullopt, engine);
    UpdateAlerts::install(updates);
    updates.canRestart = [] { return true; };
    updates.start();

    // restart answer | resumed
    for (const auto& [button, resumes] : {std::pair{"Later", false}, std::pair{"Restart Now", true}}) {
        SCOPED_TRACE(button);
        // A fresh object for each round, since the button texts are appended and a reused one
        // would hold four instead of two.
        Answer answer;
        answer.with(button);
        bool resumed = false;
        engine->listener->relaunchRequested([&] { resumed = true; });
        EXPECT_EQ(answer.text, "Restart Mirvak to Install Update?");
        EXPECT_EQ(answer.informative, "Recordings and processing must finish before restarting.");
        EXPECT_EQ(answer.buttons.size(), 2);
        EXPECT_EQ(resumed, resumes);
    }

    Answer failure;
    failure.with("OK");
    updates.showCheckFailure("The update feed answered with status 500.");
    EXPECT_EQ(failure.text, "Could Not Check for Updates");
    EXPECT_EQ(failure.informative, "The update feed answered with status 500.");
}

} // namespace
} // namespace mirvak
