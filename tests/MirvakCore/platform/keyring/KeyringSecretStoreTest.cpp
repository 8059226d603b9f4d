/*
 * Runs the system secret store against a real keyring daemon on a private session bus. The fixture
 * starts both in a temporary home and publishes the bus through environment variables, which must
 * be set before a store is made. Tests save and read through the store, use command line tools to
 * check that items can be exchanged with other programs, and lock the keyring under a counting
 * prompter. The last test has no bus and expects errors, with no key left in a file.
 */
#include "MirvakCore/platform/SecretStore.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace mirvak {
namespace {

// These two values identify the item. They are pasted unquoted into shell commands, so they must
// stay free of spaces and shell characters.
constexpr const char* service = "local.mirvak.recorder.openai";
constexpr const char* account = "summary-api-key";

// Returns what the command writes to standard output. The exit status is dropped and a failed
// popen gives an empty string, so callers must judge success by the text. Reading lasts until the
// pipe's last writer closes it, so a background process that kept it open would block the test.
std::string runShell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

std::string firstLine(const std::string& text) {
    // Without a newline find() gives npos, and substr() then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// A private session bus with an unlocked keyring daemon on it, in a home
// folder of its own. Each test runs in its own process, so the keyring
// connection of the library never outlives the bus.
class KeyringSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The daemons inherit this environment, so the folders and variables must be in place
        // before either is started.
        std::filesystem::create_directories(home.path() / "runtime");
        ::chmod((home.path() / "runtime").c_str(), 0700);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home.path() / "runtime").c_str(), 1);
        // Prints the address on one line and the process id on the next; --fork lets the command
        // return while the bus keeps running.
        std::string started = runShell("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        std::string address = firstLine(started);
        // If the output has no newline, npos + 1 wraps to 0 and atoi() reads from the start; an
        // address or empty text gives 0, which the assertion below rejects.
        busPid = std::atoi(started.substr(started.find('\n') + 1).c_str());
        ASSERT_FALSE(address.empty());
        // kill() with 0 would signal the test's own process group. TearDown checks again because
        // it also runs after a failed SetUp.
        ASSERT_GT(busPid, 0);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // Needs the bus address set just above, since the daemon registers there. The password
        // goes in through standard input, and printf adds no newline that would become part of it.
        runShell("printf %s 'keyring-password' | gnome-keyring-daemon --unlock --components=secrets");
    }

    void TearDown() override {
        // The keyring daemon leaves when its bus goes away.
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
    }

    test::TemporaryFolder home;
    int busPid = 0;
};

TEST_F(KeyringSecretStoreTest, SaveReadUpdateRemove) {
    auto store = SecretStore::system();
    // A missing item is an empty result, not an error, and removing it is allowed too.
    EXPECT_EQ(store->read(service, account), std::nullopt);
    EXPECT_NO_THROW(store->remove(service, account));

    store->save(service, account, "OpenAI API key for Mirvak", "sk-first");
    EXPECT_EQ(store->read(service, account), "sk-first");
    // Saving under the same pair replaces the value instead of adding a second item.
    store->save(service, account, "OpenAI API key for Mirvak", "sk-second");
    EXPECT_EQ(store->read(service, account), "sk-second");
    // One item, found by the two attributes alone.
    EXPECT_EQ(firstLine(runShell(std::string("secret-tool lookup service ") + service + " account " + account)),
              "sk-second");
    // The account matches but the service differs, so both must take part in the lookup.
    EXPECT_EQ(store->read("local.mirvak.recorder.anthropic", account), std::nullopt);

    store->remove(service, account);
    EXPECT_EQ(store->read(service, account), std::nullopt);
}

TEST_F(KeyringSecretStoreTest, FindsAnItemStoredByHand) {
    // The label differs from the one save() is given, so read() cannot depend on it.
    runShell(std::string("printf %s 'sk-by-hand' | secret-tool store --label=key service ") + service + " account " +
             account);
    EXPECT_EQ(SecretStore::system()->read(service, account), "sk-by-hand");
}

// Stands in for the desktop's unlock prompter on the private bus: it owns
// the prompter's name, so that the keyring daemon never starts a real one,
// and counts every call made to it.
class FakeSystemPrompter {
public:
    explicit FakeSystemPrompter(const std::string& address) {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // A constructor cannot use the ASSERT macros, so it records the failure and returns;
        // connection_ stays null and the destructor skips it.
        if (!connection_) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        // Added before the name is requested, so that calls are counted from the moment the name
        // is owned.
        filter_ = g_dbus_connection_add_filter(connection_, &FakeSystemPrompter::filter, &calls_, nullptr);
        // DBUS_NAME_FLAG_DO_NOT_QUEUE; reply 1 is "primary owner".
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.gnome.keyring.SystemPrompter", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (!reply) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        EXPECT_EQ(result, 1u);
    }
    ~FakeSystemPrompter() {
        if (connection_) {
            // The filter holds the address of calls_, so it is removed and the connection closed
            // before the members go.
            g_dbus_connection_remove_filter(connection_, filter_);
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
    }
    int calls() const { return calls_.load(); }

private:
    // GDBus runs this on its worker thread, which is why the counter is atomic. Signals and
    // replies, such as the answer to RequestName, pass here too and are not counted. Returning the
    // message lets its normal handling go on.
    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            ++*static_cast<std::atomic<int>*>(data);
        }
        return message;
    }

    GDBusConnection* connection_ = nullptr;
    guint filter_ = 0;
    std::atomic<int> calls_{0};
};

// Reading a key from a locked keyring fails at once with "locked" and never
// asks the prompter to unlock it.
TEST_F(KeyringSecretStoreTest, ALockedItemFailsWithoutPrompting) {
    // Must own the name before the keyring is locked and read.
    FakeSystemPrompter prompter(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    auto store = SecretStore::system();
    store->save(service, account, "OpenAI API key for Mirvak", "sk-locked");
    // The Secret Service's own Lock call (secret-tool's lock command does not
    // take a collection path on this version).
    const std::string locked = runShell(
        "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
        "--method org.freedesktop.Secret.Service.Lock \"[objectpath '/org/freedesktop/secrets/aliases/default']\"");
    // The reply lists the locked objects. Without this check a failed Lock call would show up only
    // as an item that can still be read.
    ASSERT_NE(locked.find("/org/freedesktop/secrets/aliases/default"), std::string::npos) << locked;
    try {
        store->read(service, account);
        ADD_FAILURE() << "a locked item was read";
    } catch (const SecretStoreError& error) {
        EXPECT_EQ(error.status(), "locked");
    }
    EXPECT_EQ(prompter.calls(), 0);
}

// The address names a socket that does not exist, so the session bus of the desktop running the
// tests is not used.
TEST(KeyringWithoutBusTest, SaveAndReadFailAndNoKeyReachesAFile) {
    test::TemporaryFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
    auto store = SecretStore::system();
    EXPECT_THROW(store->save(service, account, "OpenAI API key for Mirvak", "sk-never-in-a-file"), SecretStoreError);
    // Must throw, because an empty result would tell the caller that no key is stored.
    EXPECT_THROW(store->read(service, account), SecretStoreError);
    // Searches the contents of regular files under the home folder, so a fallback that wrote the
    // key there as plain text would be found whatever its file name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(contents.find("sk-never-in-a-file"), std::string::npos) << entry.path();
    }
}

} // namespace
} // namespace mirvak
