#include "engine/services/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"

namespace webrequest_detail {

// What a request and the worker share; see the threading note in WebRequest.h.
struct Transfer {
    // Set on the main thread before the record is handed to the worker; read-only afterwards.
    std::string url;
    long timeoutMs = 0;
    std::size_t maxBodyBytes = WebRequest::kDefaultMaxBodyBytes;
    std::int64_t maxPicturePixels = Image::kMaxPixels;
    std::string caFile;
    bool decodePicture = false;

    std::atomic<bool> cancelled{false};

    // Written by the worker until it pushes the record onto the completion list, read by the
    // main thread only after Pump() delivered it.
    std::vector<std::uint8_t> body;
    WebRequest::Result result = WebRequest::Result::InProgress;
    long responseCode = 0;
    std::string error;
    std::string statusLine;  // the last "HTTP/x y reason" line seen
    std::optional<Image> image;
    bool bodyTooBig = false;
    char curlError[CURL_ERROR_SIZE] = {};

    // Main thread only.
    bool delivered = false;
};

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string LimitText(std::size_t limit) {
    return "Response body exceeds the size limit of " + std::to_string(limit) + " bytes";
}

// "%20" -> " "; a malformed escape is kept as it stands.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void ReadLocalFile(Transfer& t) {
    std::string_view rest = std::string_view(t.url).substr(7);  // after "file://"
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) {
        t.result = WebRequest::Result::ConnectionError;
        t.error = "Cannot open file: only absolute file:// addresses are supported";
        return;
    }
    const std::filesystem::path path = PercentDecode(rest);
    LocalFile::ReadResult file = LocalFile::Read(path, t.maxBodyBytes);
    if (!file.ok()) {
        t.result = WebRequest::Result::ConnectionError;
        t.error = file.status == LocalFile::Status::TooLarge ? LimitText(t.maxBodyBytes)
                  : file.status == LocalFile::Status::Missing
                      ? "Cannot open file " + path.string() + ": not found"
                      : "Cannot open file " + path.string() + ": " + file.error;
        return;
    }
    t.body.assign(file.bytes.begin(), file.bytes.end());
    t.result = WebRequest::Result::Success;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const std::size_t n = size * count;
    if (t.body.size() + n > t.maxBodyBytes) {
        t.bodyTooBig = true;
        return 0;  // makes curl stop with a write error
    }
    t.body.insert(t.body.end(), data, data + n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        t.statusLine = line;
        t.body.clear();  // a redirect's body is not the answer
    }
    return n;
}

void Finish(Transfer& t, CURL* easy, CURLcode code) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.responseCode);
    if (t.cancelled) {
        t.result = WebRequest::Result::ConnectionError;
        t.error = "Request aborted";
        t.body.clear();
        return;
    }
    if (code != CURLE_OK) {
        t.result = WebRequest::Result::ConnectionError;
        t.body.clear();
        const std::string detail = t.curlError[0] != '\0' ? t.curlError : curl_easy_strerror(code);
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT: t.error = "Request timeout"; break;
            case CURLE_COULDNT_RESOLVE_HOST: t.error = "Cannot resolve destination host"; break;
            case CURLE_COULDNT_CONNECT: t.error = "Cannot connect to destination host"; break;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CACERT_BADFILE:
                t.error = "Unable to complete SSL connection: " + detail;
                break;
            case CURLE_FILESIZE_EXCEEDED: t.error = LimitText(t.maxBodyBytes); break;
            case CURLE_WRITE_ERROR:
                t.error = t.bodyTooBig ? LimitText(t.maxBodyBytes) : detail;
                break;
            case CURLE_TOO_MANY_REDIRECTS: t.error = "Redirect limit exceeded"; break;
            default: t.error = detail; break;
        }
        return;
    }
    if (t.responseCode >= 400) {
        t.result = WebRequest::Result::ProtocolError;
        t.error = t.statusLine.empty() ? "HTTP/1.1 " + std::to_string(t.responseCode) : t.statusLine;
        return;
    }
    t.result = WebRequest::Result::Success;
}

void DecodeIfAsked(Transfer& t) {
    if (!t.decodePicture || t.result != WebRequest::Result::Success) return;
    t.image = Image::Decode(std::span<const std::uint8_t>(t.body), t.maxPicturePixels);
    if (t.image->empty()) {
        t.result = WebRequest::Result::DataProcessingError;
        t.error = "Failed to decode picture: " + t.image->error();
    }
}

}  // namespace

// The one web worker: a curl multi handle driven by a background thread.
// Shared between the main thread and the worker, guarded by mutex_: incoming_, completed_,
// stop_. Worker only: multi_, running_. Main thread only: pending_.
class Driver {
public:
    static Driver& Get() {
        static Driver driver;
        return driver;
    }

    void Start(std::shared_ptr<Transfer> transfer) {
        ++pending_;
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }

    void Wake() { curl_multi_wakeup(multi_); }

    void Pump() {
        std::vector<std::shared_ptr<Transfer>> done;
        {
            std::lock_guard lock(mutex_);
            done.swap(completed_);
        }
        for (auto& t : done) {
            t->delivered = true;
            --pending_;
        }
    }

    bool WaitForFinished(std::chrono::milliseconds maxWait) {
        std::unique_lock lock(mutex_);
        return doneCv_.wait_for(lock, maxWait, [&] { return !completed_.empty(); });
    }

    std::size_t pending() const { return pending_; }

    ~Driver() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        if (thread_.joinable()) thread_.join();
        for (auto& [easy, t] : running_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi_);
    }

private:
    Driver() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { Run(); });
    }

    void Complete(std::shared_ptr<Transfer> t) {
        DecodeIfAsked(*t);
        {
            std::lock_guard lock(mutex_);
            completed_.push_back(std::move(t));
        }
        doneCv_.notify_all();
    }

    void Begin(std::shared_ptr<Transfer> t) {
        const std::string scheme = Lower(std::string_view(t->url).substr(0, t->url.find(':')));
        if (t->cancelled) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Request aborted";
            Complete(std::move(t));
            return;
        }
        if (scheme == "file" && t->url.size() > 7 && std::string_view(t->url).substr(4, 3) == "://") {
            ReadLocalFile(*t);
            Complete(std::move(t));
            return;
        }
        if (scheme != "http" && scheme != "https") {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Unsupported address (only http, https and file:// are fetched)";
            Complete(std::move(t));
            return;
        }
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Cannot create a transfer";
            Complete(std::move(t));
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(WebRequest::kMaxRedirects));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!t->caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, t->caFile.c_str());
        if (t->timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t->timeoutMs);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent_.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->curlError);
        curl_multi_add_handle(multi_, easy);
        running_.emplace(easy, std::move(t));
    }

    void End(CURL* easy, CURLcode code) {
        const auto it = running_.find(easy);
        if (it == running_.end()) return;
        std::shared_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        Finish(*t, easy, code);
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        Complete(std::move(t));
    }

    void Run() {
        for (;;) {
            std::vector<std::shared_ptr<Transfer>> incoming;
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
                incoming.swap(incoming_);
            }
            for (auto& t : incoming) Begin(std::move(t));

            // Aborted transfers end now rather than at their time-out.
            std::vector<CURL*> cancelled;
            for (const auto& [easy, t] : running_) {
                if (t->cancelled) cancelled.push_back(easy);
            }
            for (CURL* easy : cancelled) End(easy, CURLE_ABORTED_BY_CALLBACK);

            int active = 0;
            curl_multi_perform(multi_, &active);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg == CURLMSG_DONE) End(message->easy_handle, message->data.result);
            }
            // Sleeps until a socket is ready, a curl timer is due, or Start/Abort wakes it.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    std::mutex mutex_;
    std::condition_variable doneCv_;
    std::vector<std::shared_ptr<Transfer>> incoming_;
    std::vector<std::shared_ptr<Transfer>> completed_;
    bool stop_ = false;

    // Worker only, set before the thread starts. A member rather than a function-local static: a
    // static would be destroyed at exit before this driver, while its thread may still start a
    // transfer with it.
    const std::string agent_ = "Sinkhole/" + Application::version();
    CURLM* multi_ = nullptr;
    std::map<CURL*, std::shared_ptr<Transfer>> running_;
    std::thread thread_;

    std::size_t pending_ = 0;
};

}  // namespace webrequest_detail

using webrequest_detail::Driver;
using webrequest_detail::Transfer;

namespace {

// Delivers finished transfers once per frame, after the fixed steps and before Update, so a
// routine waiting on a request resumes in the same frame's routine pass.
class WebRequestPump final : public EngineSystem {
public:
    WebRequestPump() { installed() = true; }
    ~WebRequestPump() override { installed() = false; }
    void BeforeUpdate() override { WebRequest::Pump(); }
    // Main thread only, like the engine's system list.
    static bool& installed() {
        static bool value = false;
        return value;
    }
};

std::string& DefaultCaFile() {
    static std::string path;
    return path;
}
const std::vector<std::uint8_t>& NoBytes() {
    static const std::vector<std::uint8_t> none;
    return none;
}
const std::string& NoText() {
    static const std::string none;
    return none;
}
}  // namespace

WebRequest::WebRequest(Private, std::string url, bool decodePicture)
    : url_(std::move(url)), decodePicture_(decodePicture), caFile_(DefaultCaFile()) {}

std::string WebRequest::FileAddress(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::string out = "file://";
    for (const char c : absolute.lexically_normal().string()) {
        const auto b = static_cast<unsigned char>(c);
        const bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
        if (alnum || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_unique<WebRequest>(Private{}, std::move(url), false);
}

std::unique_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
    return std::make_unique<WebRequest>(Private{}, std::move(url), true);
}

WebRequest::~WebRequest() {
    if (transfer_ && !transfer_->delivered) {
        transfer_->cancelled = true;
        Driver::Get().Wake();
    }
}

void WebRequest::SendWebRequest() {
    if (transfer_) return;
    auto t = std::make_shared<Transfer>();
    t->url = url_;
    t->timeoutMs = timeoutMs_ ? static_cast<long>(timeoutMs_->count())
                              : static_cast<long>(std::max(0, timeoutSeconds_)) * 1000L;
    t->maxBodyBytes = maxBodyBytes_;
    t->maxPicturePixels = maxPicturePixels_;
    t->caFile = caFile_;
    t->decodePicture = decodePicture_;
    transfer_ = t;
    InstallFramePump();
    Driver::Get().Start(std::move(t));
}

void WebRequest::Abort() {
    if (!transfer_) {
        // Never sent: done at once, as an aborted request.
        transfer_ = std::make_shared<Transfer>();
        transfer_->url = url_;
        transfer_->result = Result::ConnectionError;
        transfer_->error = "Request aborted";
        transfer_->delivered = true;
        return;
    }
    if (transfer_->delivered) return;
    transfer_->cancelled = true;
    Driver::Get().Wake();
}

bool WebRequest::isDone() const { return transfer_ && transfer_->delivered; }

WebRequest::Result WebRequest::result() const {
    return isDone() ? transfer_->result : Result::InProgress;
}

long WebRequest::responseCode() const { return isDone() ? transfer_->responseCode : 0; }

const std::string& WebRequest::error() const { return isDone() ? transfer_->error : NoText(); }

const std::vector<std::uint8_t>& WebRequest::bytes() const {
    return isDone() ? transfer_->body : NoBytes();
}

std::string WebRequest::text() const {
    const auto& body = bytes();
    return std::string(body.begin(), body.end());
}

const Image& WebRequest::image() const {
    if (!isDone()) {
        static const Image notDone = Image::Failed("request not done");
        return notDone;
    }
    if (transfer_->image) return *transfer_->image;
    if (!image_) image_ = Image::Decode(std::span<const std::uint8_t>(transfer_->body), maxPicturePixels_);
    return *image_;
}

void WebRequest::Pump() { Driver::Get().Pump(); }

void WebRequest::InstallFramePump() {
    if (!WebRequestPump::installed()) Engine::AddSystem(std::make_unique<WebRequestPump>(), -50);
}

bool WebRequest::WaitForFinished(std::chrono::milliseconds maxWait) {
    return Driver::Get().WaitForFinished(maxWait);
}

bool WebRequest::WaitAndPump(std::chrono::milliseconds maxWait) {
    if (!WaitForFinished(maxWait)) return false;
    Pump();
    return true;
}

void WebRequest::SetDefaultCaFile(std::string path) { DefaultCaFile() = std::move(path); }

std::size_t WebRequest::pendingCount() { return Driver::Get().pending(); }
