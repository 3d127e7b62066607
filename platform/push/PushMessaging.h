#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ThreadAnnotations.h"

// The push-messaging SDK as the app sees it: a registration token and incoming messages, each
// reported as an event. Handlers run on the thread that delivers (the desktop backend's spool
// thread); subscribing and unsubscribing may happen on any thread (one mutex guards the lists,
// and handlers are called outside it, on a copy).
namespace Push {

struct Notification {
    std::string title;
    std::string body;
};

struct Message {
    std::string from;
    std::string messageType;
    std::string messageId;
    std::map<std::string, std::string> data;
    std::optional<Notification> notification;
    bool notificationOpened = false;  // reached the app because the user tapped its notification
};

class PushMessaging {
public:
    using TokenHandler = std::function<void(const void* sender, const std::string& token)>;
    using MessageHandler = std::function<void(const void* sender, const Message& message)>;

    // Returns an id for Remove...; an empty handler is ignored (returns 0). A token handler added
    // after the token arrived receives it at once.
    static int AddTokenReceived(TokenHandler handler);
    static int AddMessageReceived(MessageHandler handler);
    static void RemoveTokenReceived(int id);
    static void RemoveMessageReceived(int id);

    // Called by backends (and tests): raise the events on the calling thread.
    static void DeliverToken(const std::string& token);
    static void DeliverMessage(const Message& message);

    // Forgets every handler and the token (tests).
    static void ResetForTests();
};

// Reads a message from its JSON file form:
//   {"from":"..","message_type":"..","message_id":"..","data":{"k":"v"},
//    "notification":{"title":"..","body":".."},"opened":true}
// nullopt with *error set when the text is not such an object.
std::optional<Message> ParseMessage(const std::string& json, std::string* error = nullptr);

// Desktop backend: on Start delivers the registration token (made once and kept in
// FOLDER/token), then every 0.5 s picks up FOLDER/*.json in name order, delivers each message and
// deletes its file; a file that is no message is renamed to NAME.bad with a log line, so it is
// neither lost nor read again.
class SpoolBackend {
public:
    explicit SpoolBackend(std::filesystem::path folder);
    ~SpoolBackend();
    void Start();
    void Stop();
    // One pass over the folder now (tests); returns the number of messages delivered.
    int PollOnce();
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    Mutex pollMutex_;  // one pass at a time
};

}  // namespace Push
