// The desktop web-request backend: libcurl on one worker thread.
#include <curl/curl.h>

#include <map>
#include <thread>

#include "engine/services/Application.h"
#include "engine/services/WebRequestDriver.h"

namespace webrequest_detail {

// Begin hands errorBuffer to curl, which may write up to CURL_ERROR_SIZE bytes into it.
static_assert(CURL_ERROR_SIZE <= sizeof(Transfer::errorBuffer));

namespace {

// Runs on the worker, inside curl_multi_perform. The context is a raw pointer, kept valid by the
// shared_ptr in running_.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const std::size_t n = size * count;
    // Tested before the insert, so the body never grows past the limit. With a limit of 100 and 90
    // bytes held, a chunk of 10 is taken (100) and a chunk of 20 is refused (110).
    if (t.body.size() + n > t.maxBodyBytes) {
        t.bodyTooBig = true;
        return 0;  // makes curl stop with a write error
    }
    t.body.insert(t.body.end(), data, data + n);
    return n;
}

// Curl calls this once per header line, including the status line of each response in a redirect
// chain. The data is not null-terminated, so the view is built with its length.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        // Each new response overwrites the line, so the last one remains, trimmed of its line
        // ending, for Finish to use as error text.
        t.statusLine = line;
        t.body.clear();  // a redirect's body is not the answer
    }
    // Returning a count other than the one received would make curl abort the transfer.
    return n;
}

// Turns curl's outcome into result and error text. The order matters: cancellation comes first,
// then transport failures, then the HTTP status. The easy handle must still exist, because the
// response code is read from it.
void Finish(Transfer& t, CURL* easy, CURLcode code) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.responseCode);
    // Cancellation wins even over a transfer that completed: a 200 whose flag was set in the
    // meantime is reported as aborted, with no body.
    if (t.cancelled) {
        t.result = WebRequest::Result::ConnectionError;
        t.error = "Request aborted";
        t.body.clear();
        return;
    }
    if (code != CURLE_OK) {
        t.result = WebRequest::Result::ConnectionError;
        t.body.clear();
        // Curl may leave the buffer empty, in which case the general text for the code stands in.
        const std::string detail = t.errorBuffer[0] != '\0' ? t.errorBuffer : curl_easy_strerror(code);
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT: t.error = "Request timeout"; break;
            case CURLE_COULDNT_RESOLVE_HOST: t.error = "Cannot resolve destination host"; break;
            case CURLE_COULDNT_CONNECT: t.error = "Cannot connect to destination host"; break;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CACERT_BADFILE: t.error = "Unable to complete SSL connection: " + detail; break;
            case CURLE_FILESIZE_EXCEEDED: t.error = LimitText(t.maxBodyBytes); break;
            // OnBody's refusal also arrives as a write error; bodyTooBig tells it apart from other
            // write failures.
            case CURLE_WRITE_ERROR: t.error = t.bodyTooBig ? LimitText(t.maxBodyBytes) : detail; break;
            case CURLE_TOO_MANY_REDIRECTS: t.error = "Redirect limit exceeded"; break;
            default: t.error = detail; break;
        }
        return;
    }
    // Curl reports CURLE_OK for a 404 too, so HTTP errors are recognised here. The body is kept,
    // unlike in the failures above.
    if (t.responseCode >= 400) {
        t.result = WebRequest::Result::ProtocolError;
        t.error = t.statusLine.empty() ? "HTTP/1.1 " + std::to_string(t.responseCode) : t.statusLine;
        return;
    }
    t.result = WebRequest::Result::Success;
}

// The one web worker: a curl multi handle driven by a background thread.
// Shared between the main thread and the worker: incoming_, stop_ (GUARDED_BY mutex_).
// Worker only: multi_, running_.
class CurlDriver final : public Driver {
public:
    // The multi handle must exist before the thread starts, because Run uses it straight away.
    CurlDriver() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { Run(); });
    }

    void Start(std::shared_ptr<Transfer> transfer) override {
        {
            MutexLock lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        // The wakeup follows the push, so the worker finds the transfer when it next swaps the
        // list. curl_multi_wakeup is the multi call that may be made from another thread.
        curl_multi_wakeup(multi_);
    }

    // Carries no data: it cuts the poll short so that Run scans the cancelled flags again.
    void Wake() override { curl_multi_wakeup(multi_); }

    ~CurlDriver() override {
        {
            MutexLock lock(mutex_);
            stop_ = true;
        }
        // Without this the join could wait for the rest of the poll, up to 1000 ms.
        curl_multi_wakeup(multi_);
        if (thread_.joinable()) thread_.join();
        // The worker has been joined, so running_ and multi_ can be used from this thread. Easy
        // handles are detached and freed before the multi handle.
        for (auto& [easy, t] : running_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi_);
    }

private:
    void Begin(std::shared_ptr<Transfer> t) {
        // A true result means the transfer needs no network, so no curl handle is made for it.
        if (FinishLocally(t)) return;
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Cannot create a transfer";
            Complete(std::move(t));
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Keeps curl from using signals for time-outs, which does not suit a program with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Limits redirects as well, so a server cannot send the transfer on to another scheme.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(WebRequest::kMaxRedirects));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!t->caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, t->caFile.c_str());
        if (t->timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t->timeoutMs);
        // Lets curl refuse a body by its declared length; OnBody enforces the same limit on the
        // bytes that arrive.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent_.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_multi_add_handle(multi_, easy);
        // The move comes last, since the options above read from t. From here on running_ keeps
        // the Transfer alive for curl's raw pointers.
        running_.emplace(easy, std::move(t));
    }

    // Finish reads from the handle, so it runs before the cleanup, and the handle leaves the multi
    // before it is freed. The local t keeps the buffers curl points to alive until then, and
    // Complete comes last.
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
                MutexLock lock(mutex_);
                if (stop_) return;
                // Swapping empties the shared list in one step, so Begin, which may complete a
                // transfer, runs without the mutex held.
                incoming.swap(incoming_);
            }
            for (auto& t : incoming) Begin(std::move(t));

            // Aborted transfers end now rather than at their time-out.
            std::vector<CURL*> cancelled;
            // Handles are collected first because End erases from running_, which would invalidate
            // this loop's iterator.
            for (const auto& [easy, t] : running_) {
                if (t->cancelled) cancelled.push_back(easy);
            }
            for (CURL* easy : cancelled) End(easy, CURLE_ABORTED_BY_CALLBACK);

            int active = 0;
            curl_multi_perform(multi_, &active);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                // Both values are read before End runs; removing the handle there invalidates the
                // message.
                if (message->msg == CURLMSG_DONE) End(message->easy_handle, message->data.result);
            }
            // Sleeps until a socket is ready, a curl timer is due, or Start/Abort wakes it.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    Mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> incoming_ GUARDED_BY(mutex_);
    bool stop_ GUARDED_BY(mutex_) = false;

    // Worker only, set before the thread starts. A member rather than a function-local static: a
    // static would be destroyed at exit before this driver, while its thread may still start a
    // transfer with it.
    const std::string agent_ = "Sinkhole/" + Application::version();
    CURLM* multi_ = nullptr;
    // Keyed by easy handle, since that is what curl's completion message carries.
    std::map<CURL*, std::shared_ptr<Transfer>> running_;
    std::thread thread_;
};

}  // namespace

// The worker thread starts at the first call and is joined when the static is destroyed at exit.
Driver& Driver::Get() {
    static CurlDriver driver;
    return driver;
}

}  // namespace webrequest_detail
