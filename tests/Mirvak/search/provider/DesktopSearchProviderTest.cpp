// The desktop search provider as GNOME Shell meets it: started by a private
// session bus from its activation file, asked by a real client process
// (dbus-send) over an index the real indexer filled, and handing picked
// results and continued searches to the running copy of Mirvak through a
// second, real Mirvak process.
#include "Mirvak/search/DesktopSearchProvider.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/surfaces/DesktopSearchIndex.h"
#include "MirvakCore/surfaces/DesktopSearchIndexer.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

// Stands in for the running copy of Mirvak: owns its bus name and keeps
// every launcher action it is handed.
class RunningCopy : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Calls in the order they came, each as its name and texts. The tests read it by index and
    // nothing clears it, so the counts they wait for are totals since the start of the test.
    std::vector<std::pair<QString, QStringList>> actions;

public slots:
    // Exported with the other slots but left without a trace, so the size of actions counts
    // ActivateAction calls alone.
    void Activate(const QVariantMap&) {}
    void Open(const QStringList&, const QVariantMap&) {}
    // The C++ types decide the D-Bus signature: QString, QVariantList and QVariantMap stand for s,
    // av and a{sv}. With another type here the call would no longer match the slot.
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap&) {
        QStringList texts;
        for (const QVariant& value : parameter) {
            texts.append(value.toString());
        }
        actions.emplace_back(name, texts);
    }
};

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The three differ in their last digit alone. They are joined with commas into dbus-send arrays,
// so an identifier must not hold a comma.
const std::string budgetID = "5B0C9F10-0000-4A5B-9C8D-000000000001";
const std::string orcamentoID = "5B0C9F10-0000-4A5B-9C8D-000000000002";
const std::string roadmapID = "5B0C9F10-0000-4A5B-9C8D-000000000003";

class DesktopSearchProviderTest : public testing::Test {
protected:
    // The order matters: a session bus looks for activation files below the XDG_DATA_HOME it was
    // started with, so the variable and the file come before the bus. The index is filled before
    // it too, so that the first call already finds the meetings.
    void SetUp() override {
        environment.set("XDG_DATA_HOME", data.string());
        // The build's activation file, the provider told to end sooner.
        const fs::path services = data / "dbus-1" / "services";
        fs::create_directories(services);
        std::string service = readFile(fs::path(MIRVAK_BINARY_DIR) / "Mirvak" / "local.mirvak.Recorder.SearchProvider.service");
        // Without this check a missing option would make the replace below throw on npos. The 18
        // characters replaced are the option's 17 and the line's end, which the new text puts
        // back.
        ASSERT_NE(service.find("--search-provider\n"), std::string::npos) << service;
        service.replace(service.find("--search-provider\n"), 18, "--search-provider --idle-seconds 3\n");
        writeFile(services / "local.mirvak.Recorder.SearchProvider.service", service);
        fillIndex();
        bus = std::make_unique<PrivateBus>();
    }

    // Writes three transcribed meetings to disk and indexes them. The indexer is local, so it is
    // gone before SetUp makes the bus through which a provider could open the same index.
    void fillIndex() {
        std::vector<DesktopSearchIndexEntry> entries;
        const auto add = [&](const std::string& id, const std::string& title, const std::string& said, double start) {
            // The identifier and the state go in through the manifest, because the tests need
            // identifiers known in advance.
            nlohmann::json manifest = Meeting(title, 0, {}).toJSON();
            manifest["id"] = id;
            manifest["state"] = "finalized";
            Meeting meeting = Meeting::fromJSON(manifest);
            meeting.startedAt = Date{start};
            const fs::path folder = folder_.path() / "Library" / id;
            fs::create_directories(folder);
            TranscriptUtterance line;
            line.id = "u1";
            line.start = 1;
            line.end = 4;
            line.text = said;
            // Saved before synchronize runs, since the transcript words the tests search for exist
            // only in this folder.
            TranscriptArtifacts::save(TranscriptDocument("r1", id, "app", "m", "en", {line}), folder);
            entries.push_back({folder, meeting, 600});
        };
        // The meetings start a day (86400 s) apart. "budget" is in the title of the oldest and the
        // transcript of the newest, so a plain newest-first order would fail the test that wants
        // the title match first.
        add(budgetID, "Budget review", "we agreed on the numbers for Q3", 1718028300);
        add(orcamentoID, "Orçamento trimestral", "revisão das contas", 1718028300 + 86400);
        add(roadmapID, "Weekly sync", "the roadmap and the budget slipped", 1718028300 + 2 * 86400);
        DesktopSearchIndexer indexer(
            std::shared_ptr<DesktopSearchIndexing>(DesktopSearchIndex::openForWriting(indexFile())),
            folder_.path() / "spotlight-index.json", "en_US", "UTC");
        indexer.synchronize(entries, true, Date::now(), {});
    }

    // Lies below the folder set as XDG_DATA_HOME. The provider gets no path from the test and has
    // to arrive at this one by itself.
    fs::path indexFile() const { return DesktopSearchIndex::location(data / "Mirvak"); }

    // One call by a real client process; its printed strings, in order.
    std::vector<std::string> call(const std::string& method, std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.executable = "dbus-send";
        options.arguments = {"--session", "--print-reply", "--reply-timeout=20000",
                             std::string("--dest=") + DesktopSearchProvider::serviceName,
                             DesktopSearchProvider::objectPath,
                             std::string(DesktopSearchProvider::interfaceName) + "." + method};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // The bus address goes into the client's environment alone; dbus-send --session reads it
        // from there.
        auto environment = ChildProcess::currentEnvironment();
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
        options.environment = environment;
        const ChildProcess::Output output = ChildProcess::run(options);
        lastError = output.standardError;
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. It also
        // tells a failed call from an empty answer, as both would give an empty list.
        EXPECT_EQ(output.status.code, 0) << method << ": " << output.standardError;
        std::vector<std::string> strings;
        // Takes the text between the quotes of each printed string, so string "abc" gives abc.
        // Values of other types are passed over, which matters where the strings are read as
        // pairs.
        static const std::regex quoted(R"re(string "((?:[^"\\]|\\.)*)")re");
        for (auto match = std::sregex_iterator(output.standardOutput.begin(), output.standardOutput.end(), quoted);
             match != std::sregex_iterator(); ++match) {
            strings.push_back((*match)[1]);
        }
        return strings;
    }

    // Turns budget and slipped into array:string:budget,slipped. dbus-send splits at the commas,
    // so a word holding one would arrive as two terms.
    static std::string terms(const std::vector<std::string>& words) {
        std::string text = "array:string:";
        for (std::size_t i = 0; i < words.size(); ++i) {
            text += (i > 0 ? "," : "") + words[i];
        }
        return text;
    }

    // Asks the bus who owns the name. A call to the provider would start it and count as activity.
    bool providerRuns(QDBusConnection& connection) {
        return connection.interface()->isServiceRegistered(DesktopSearchProvider::serviceName);
    }

    // Declared before data, whose initializer uses it. Members go in reverse order, so the bus
    // object is destroyed while the environment and the folder are still there.
    TemporaryFolder folder_;
    fs::path data = folder_.path() / "share";
    ScopedEnvironment environment;
    std::unique_ptr<PrivateBus> bus;
    std::string lastError;
};

TEST_F(DesktopSearchProviderTest, AnswersSearchesAndEndsWhenIdle) {
    QDBusConnection watcher = bus->connect("watcher");
    ASSERT_FALSE(providerRuns(watcher)) << "only the first call starts it";

    // Columns: case name, terms, the identifiers expected in order.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"a title word, the title first", {"budget"}, {budgetID, roadmapID}},
        {"a transcript word", {"roadmap"}, {roadmapID}},
        {"without its diacritics", {"orcamento"}, {orcamentoID}},
        {"a prefix", {"budg"}, {budgetID, roadmapID}},
        {"every term must match", {"budget", "slipped"}, {roadmapID}},
        {"a quote", {"\""}, {}},
        {"query syntax", {"NEAR("}, {}},
        {"a star", {"*"}, {}},
    };
    // The last three rows must be answered with an empty list and not with an error, because call
    // also expects dbus-send to succeed.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(call("GetInitialResultSet", {terms(item.words)}), item.ids) << lastError;
    }

    // The bus started the provider's own run mode.
    ASSERT_TRUE(providerRuns(watcher));
    const QDBusReply<uint> pid = watcher.interface()->servicePid(DesktopSearchProvider::serviceName);
    ASSERT_TRUE(pid.isValid());
    std::string commandLine = readFile(fmt::format("/proc/{}/cmdline", pid.value()));
    // The arguments in /proc are separated by null characters; as spaces they can be searched as
    // one line.
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    EXPECT_NE(commandLine.find(" --search-provider --idle-seconds 3"), std::string::npos) << commandLine;

    // The weekly sync matches "budget" too, but is not among the identifiers handed in, so it must
    // stay out.
    EXPECT_EQ(call("GetSubsearchResultSet", {"array:string:" + budgetID + "," + orcamentoID, terms({"budget"})}),
              std::vector<std::string>{budgetID});

    const std::vector<std::string> metas =
        call("GetResultMetas", {"array:string:" + roadmapID + ",5B0C9F10-0000-4A5B-9C8D-00000000FFFF," + budgetID});
    // Each meta as key, value pairs; the unknown identifier left out.
    ASSERT_EQ(metas.size(), 16u) << testing::PrintToString(metas);
    std::vector<std::map<std::string, std::string>> found(2);
    for (std::size_t i = 0; i < metas.size(); i += 2) {
        // Four pairs are eight strings: indexes 0 to 7 belong to the first meta and 8 to 15 to the
        // second. The size check above keeps i / 8 below 2.
        found[i / 8][metas[i]] = metas[i + 1];
    }
    EXPECT_EQ(found[0]["id"], roadmapID);
    EXPECT_EQ(found[0]["name"], "Weekly sync");
    EXPECT_EQ(found[0]["gicon"], "local.mirvak.Recorder");
    EXPECT_FALSE(found[0]["description"].empty());
    EXPECT_EQ(found[1]["id"], budgetID);
    EXPECT_EQ(found[1]["name"], "Budget review");

    // Three seconds without a call end it.
    EXPECT_TRUE(processEventsUntil([&] { return !providerRuns(watcher); }));
}

TEST_F(DesktopSearchProviderTest, PickedResultsAndContinuedSearchesReachTheRunningCopy) {
    QDBusConnection connection = bus->connect("running-copy");
    RunningCopy copy;
    // The object comes before the name, so that whoever sees the name on the bus also finds the
    // object behind it.
    ASSERT_TRUE(connection.registerObject("/local/mirvak/Recorder", &copy, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService("local.mirvak.Recorder"));

    // Not a meeting's identifier: nothing is started for it.
    call("ActivateResult", {"string:--self-test", terms({"budget"}), "uint32:0"});
    call("ActivateResult", {"string:" + budgetID, terms({"budget"}), "uint32:0"});
    // The long limit leaves time for a whole Mirvak process to start. The first action has to be
    // this one, so an action for the identifier before it would show here.
    ASSERT_TRUE(processEventsUntil([&] { return copy.actions.size() == 1; }, 60s));
    EXPECT_EQ(copy.actions[0].first, "search-activity");
    EXPECT_EQ(copy.actions[0].second, (QStringList{"item", QString::fromStdString(budgetID)}));

    call("LaunchSearch", {terms({"budget", "q3"}), "uint32:0"});
    ASSERT_TRUE(processEventsUntil([&] { return copy.actions.size() == 2; }, 60s));
    // The terms arrive as one text joined by a space: budget and q3 become "budget q3".
    EXPECT_EQ(copy.actions[1].second, (QStringList{"query", "budget q3"}));
}

} // namespace
} // namespace mirvak::test

#include "DesktopSearchProviderTest.moc"
