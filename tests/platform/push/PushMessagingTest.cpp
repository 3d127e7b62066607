/*
 * Tests the push message path from a JSON file in a spool folder, through SpoolBackend and its
 * thread, to the handlers registered with the static PushMessaging. Handlers are registered before
 * the backend starts, and the test waits on a condition variable until the expected messages have
 * come. Two smaller tests call the parser and the delivery directly, without files or threads.
 * Subscriptions are shared by the whole process, hence the reset around each test.
 */
#include "platform/push/PushMessaging.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace Push;

class SpoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        PushMessaging::ResetForTests();
        // The spool sits one level below the folder that is cleaned up, so anything written beside
        // it is removed as well.
        folder = fs::temp_directory_path() / ("push-test-" + std::to_string(::getpid())) / "push";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Handlers added by a test refer to its local variables, which are gone by now, so the
        // reset must not be left out.
        PushMessaging::ResetForTests();
        fs::remove_all(folder.parent_path());
    }
    // Writes under another extension and then renames. The rename within one folder is atomic, so
    // a polling reader never meets a half-written .json file.
    void Drop(const std::string& name, const std::string& json) {
        std::ofstream(folder / (name + ".tmp")) << json;
        fs::rename(folder / (name + ".tmp"), folder / (name + ".json"));
    }
    fs::path folder;
};

TEST_F(SpoolTest, SpoolMessagesReachSubscribersOnTheBackendThread) {
    // Guards received, token and deliveredOn, which the handlers write on the backend's thread
    // while the test waits.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Message> received;
    std::string token;
    std::thread::id deliveredOn;
    PushMessaging::AddTokenReceived([&](const void*, const std::string& t) {
        std::lock_guard lock(mutex);
        token = t;
    });
    PushMessaging::AddMessageReceived([&](const void*, const Message& m) {
        std::lock_guard lock(mutex);
        received.push_back(m);
        deliveredOn = std::this_thread::get_id();
        arrived.notify_all();
    });
    // "a" fills the optional parts, "b" has only an id, and "c" is not JSON. All three are in
    // place before the backend starts, and the checks below expect "a" to be delivered before "b".
    Drop("a", R"({"from":"sender","message_type":"t","message_id":"1","data":{"k":"v"},)"
              R"("notification":{"title":"T","body":"B"},"opened":true})");
    Drop("b", R"({"message_id":"2"})");
    Drop("c", "this is no message");
    SpoolBackend backend(folder);
    backend.Start();
    {
        // The spool thread polls on its own schedule; a generous cap only guards against a hang.
        std::unique_lock lock(mutex);
        // The predicate also covers messages that arrived before the wait began. On a timeout the
        // test goes on, and the size check below reports the failure.
        arrived.wait_for(lock, std::chrono::seconds(60), [&] { return received.size() >= 2; });
    }
    // The block above has released the mutex by now; a handler still running on the spool thread
    // needs it to finish.
    backend.Stop();
    std::unique_lock lock(mutex);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].messageId, "1");
    EXPECT_EQ(received[0].data.at("k"), "v");
    ASSERT_TRUE(received[0].notification);
    EXPECT_EQ(received[0].notification->title, "T");
    EXPECT_TRUE(received[0].notificationOpened);
    EXPECT_FALSE(received[1].notification);
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
    EXPECT_FALSE(token.empty());
    EXPECT_FALSE(fs::exists(folder / "a.json"));
    EXPECT_TRUE(fs::exists(folder / "c.json.bad"));  // kept aside, not read again
    // Copied under the lock, because the second backend makes the first handler assign token
    // again.
    const std::string first = token;
    lock.unlock();  // the second backend's thread reports the token to the handler above

    // The token is kept: a second start reports the same one, also to late subscribers.
    std::string again;
    SpoolBackend second(folder);
    second.Start();
    second.Stop();
    // No backend is running any more and the check follows at once, so AddTokenReceived itself
    // must call the handler with the known token.
    PushMessaging::AddTokenReceived([&](const void*, const std::string& t) { again = t; });
    EXPECT_EQ(again, first);
}

// Every input is well-formed JSON with the wrong shape: an array at the top, a number as a data
// value, a string as notification, a string as opened, and a number as from.
TEST(PushMessageForm, BadFieldsAreRefusedWithAReason) {
    for (const char* json :
         {"[]", R"({"data":{"k":1}})", R"({"notification":"x"})", R"({"opened":"yes"})", R"({"from":5})"}) {
        // Declared inside the loop so that the reason given for one case cannot satisfy the check
        // of the next.
        std::string error;
        EXPECT_FALSE(ParseMessage(json, &error)) << json;
        EXPECT_FALSE(error.empty());
    }
}

TEST(PushMessaging, EmptyHandlersAndRemovedOnesGetNothing) {
    PushMessaging::ResetForTests();
    // An empty handler is refused with id 0.
    EXPECT_EQ(PushMessaging::AddMessageReceived(nullptr), 0);
    int calls = 0;
    const int id = PushMessaging::AddMessageReceived([&](const void*, const Message&) { ++calls; });
    // Delivery happens inside the call, so the counter needs no waiting. This message is counted
    // and the one after the removal is not, which leaves calls at 1.
    PushMessaging::DeliverMessage({});
    PushMessaging::RemoveMessageReceived(id);
    PushMessaging::DeliverMessage({});
    EXPECT_EQ(calls, 1);
    PushMessaging::ResetForTests();
}

}  // namespace
