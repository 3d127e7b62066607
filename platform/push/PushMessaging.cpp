/*
 * Raises the token and message events, and feeds them from files in a spool folder. A backend
 * hands a token or message to the Deliver functions, which copy the handler list under the
 * registry's mutex and call the copy after releasing it. The token is kept for late subscribers,
 * messages are not. The spool thread started by Start delivers the token first, then alternates
 * between a folder pass and a short sleep until Stop joins it.
 */
#include "platform/push/PushMessaging.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/LocalFile.h"
#include "engine/core/ThreadAnnotations.h"

namespace Push {
namespace fs = std::filesystem;
namespace {

// One counter numbers both handler lists, so an id from one list matches nothing in the other. It
// starts at 1, which leaves 0 free to mean that an empty handler was ignored.
struct Registry {
    Mutex mutex;
    int nextId GUARDED_BY(mutex) = 1;
    std::vector<std::pair<int, PushMessaging::TokenHandler>> tokenHandlers GUARDED_BY(mutex);
    std::vector<std::pair<int, PushMessaging::MessageHandler>> messageHandlers GUARDED_BY(mutex);
    std::optional<std::string> token GUARDED_BY(mutex);
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

const int kSender = 0;  // the SDK's sender object

}  // namespace

int PushMessaging::AddTokenReceived(TokenHandler handler) {
    if (!handler) return 0;
    Registry& r = TheRegistry();
    std::optional<std::string> token;
    int id;
    {
        // Adding the handler and reading the token under one lock leaves no gap: a DeliverToken on
        // another thread either stored its token before this and it is read here, or copies a list
        // that already holds this handler.
        MutexLock lock(r.mutex);
        id = r.nextId++;
        r.tokenHandlers.emplace_back(id, handler);
        token = r.token;
    }
    // The lock is released by now, so the handler may itself subscribe or unsubscribe.
    if (token) handler(&kSender, *token);
    return id;
}

int PushMessaging::AddMessageReceived(MessageHandler handler) {
    if (!handler) return 0;
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    r.messageHandlers.emplace_back(r.nextId, std::move(handler));
    return r.nextId++;
}

void PushMessaging::RemoveTokenReceived(int id) {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    std::erase_if(r.tokenHandlers, [id](const auto& e) { return e.first == id; });
}

void PushMessaging::RemoveMessageReceived(int id) {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    std::erase_if(r.messageHandlers, [id](const auto& e) { return e.first == id; });
}

void PushMessaging::DeliverToken(const std::string& token) {
    Registry& r = TheRegistry();
    std::vector<std::pair<int, TokenHandler>> handlers;
    {
        MutexLock lock(r.mutex);
        r.token = token;
        handlers = r.tokenHandlers;
    }
    // The copy is fixed before the first call, so a handler removed while the loop runs can still
    // be called once more.
    for (auto& [id, handler] : handlers) handler(&kSender, token);
}

void PushMessaging::DeliverMessage(const Message& message) {
    Registry& r = TheRegistry();
    std::vector<std::pair<int, MessageHandler>> handlers;
    {
        MutexLock lock(r.mutex);
        handlers = r.messageHandlers;
    }
    for (auto& [id, handler] : handlers) handler(&kSender, message);
}

// nextId is not set back, so an id handed out before the reset cannot remove a handler added after
// it.
void PushMessaging::ResetForTests() {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    r.tokenHandlers.clear();
    r.messageHandlers.clear();
    r.token.reset();
}

std::optional<Message> ParseMessage(const std::string& json, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Message> {
        if (error) *error = why;
        return std::nullopt;
    };
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("expected a JSON object");
    Message m;
    // A missing or null key leaves the field empty and counts as success; only a value of another
    // type gives false.
    auto text = [&](const nlohmann::json& obj, const char* key, std::string& out) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return true;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    if (!text(doc, "from", m.from) || !text(doc, "message_type", m.messageType) ||
        !text(doc, "message_id", m.messageId)) {
        return fail("\"from\", \"message_type\" and \"message_id\" must be strings");
    }
    if (auto it = doc.find("data"); it != doc.end() && !it->is_null()) {
        if (!it->is_object()) return fail("\"data\" must be an object of strings");
        for (const auto& [key, value] : it->items()) {
            // One value that is no string rejects the whole message: {"n":1} fails where {"n":"1"}
            // passes.
            if (!value.is_string()) return fail("\"data\"." + key + " must be a string");
            m.data[key] = value.get<std::string>();
        }
    }
    if (auto it = doc.find("notification"); it != doc.end() && !it->is_null()) {
        if (!it->is_object()) return fail("\"notification\" must be an object");
        Notification n;
        if (!text(*it, "title", n.title) || !text(*it, "body", n.body))
            return fail("notification title and body must be strings");
        m.notification = n;
    }
    if (auto it = doc.find("opened"); it != doc.end() && !it->is_null()) {
        if (!it->is_boolean()) return fail("\"opened\" must be true or false");
        m.notificationOpened = it->get<bool>();
    }
    return m;
}

SpoolBackend::SpoolBackend(fs::path folder) : folder_(std::move(folder)) {}

SpoolBackend::~SpoolBackend() { Stop(); }

void SpoolBackend::Start() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::string token;
    if (std::istringstream in(LocalFile::Read(folder_ / "token", 4096).bytes); in) std::getline(in, token);
    if (token.empty()) {
        std::random_device device;
        std::ostringstream hex;
        // The values are written without zero padding, so the length of the token varies.
        for (int i = 0; i < 4; ++i) hex << std::hex << device();
        token = "desktop-" + hex.str();
        std::ofstream(folder_ / "token") << token << "\n";
    }
    stop_ = false;
    // The token is captured by value because the local ends with Start. Stop must come before a
    // second Start, since assigning to a joinable std::thread ends the process.
    thread_ = std::thread([this, token] {
        PushMessaging::DeliverToken(token);
        while (!stop_) {
            PollOnce();
            // Sleeping in five slices lets Stop return within about 100 ms once a running pass is
            // over.
            for (int i = 0; i < 5 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

void SpoolBackend::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

int SpoolBackend::PollOnce() {
    // Held through the deliveries too, so a handler must not call PollOnce.
    MutexLock lock(pollMutex_);
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Names compare as text, so "10.json" is delivered before "9.json".
    std::sort(files.begin(), files.end());
    int delivered = 0;
    for (const fs::path& file : files) {
        const LocalFile::ReadResult text = LocalFile::Read(file, LocalFile::kSmallFileLimit);
        // Starts with the read error, so the log line gives the reason when parsing is not
        // reached.
        std::string error = text.error;
        const std::optional<Message> message = text.ok() ? ParseMessage(text.bytes, &error) : std::nullopt;
        if (!message) {
            Debug::LogWarning("push: " + file.string() + " is no message (" + error + "); kept as .bad");
            fs::rename(file, file.string() + ".bad", ec);
            continue;
        }
        // Removed before delivery, so a handler that fails can never make it arrive twice.
        fs::remove(file, ec);
        PushMessaging::DeliverMessage(*message);
        ++delivered;
    }
    return delivered;
}

}  // namespace Push
