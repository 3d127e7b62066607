// The browser's web-request backend: the page's fetch(), started and answered on the main
// thread (the browser runs it beside the page's event loop, so nothing here blocks). Time-outs
// and aborts go through an AbortController per transfer. Redirects are followed by the browser;
// TLS is the browser's own (no CA file).
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/services/WebRequestDriver.h"

namespace webrequest_detail {

namespace {

// Why a fetch ended without an answer; the codes sinkhole_fetch_done receives.
enum FetchFailure { kNone = 0, kTimeout = 1, kAborted = 2, kNoConnection = 3 };

// clang-format off
EM_JS(void, sinkhole_fetch_start, (int id, const char* url, int timeoutMs), {
    const controller = new AbortController();
    const state = { controller: controller, timedOut: false, timer: 0 };
    if (timeoutMs > 0) state.timer = setTimeout(() => { state.timedOut = true; controller.abort(); }, timeoutMs);
    Module.sinkholeFetches = Module.sinkholeFetches || {};
    Module.sinkholeFetches[id] = state;
    const finish = (status, bytes, failure) => {
        clearTimeout(state.timer);
        delete Module.sinkholeFetches[id];
        const length = bytes ? bytes.length : 0;
        const data = length > 0 ? _malloc(length) : 0;
        if (data) HEAPU8.set(bytes, data);
        _sinkhole_fetch_done(id, status, data, length, failure);
    };
    fetch(UTF8ToString(url), { signal: controller.signal, redirect: 'follow', credentials: 'same-origin' })
        .then((response) => response.arrayBuffer().then((body) => finish(response.status, new Uint8Array(body), 0)))
        .catch(() => finish(0, null, state.timedOut ? 1 : (controller.signal.aborted ? 2 : 3)));
});

EM_JS(void, sinkhole_fetch_abort, (int id), {
    const state = Module.sinkholeFetches && Module.sinkholeFetches[id];
    if (state) state.controller.abort();
});
// clang-format on

}  // namespace

// Main thread only (the browser calls back on the thread that started the fetch).
class FetchDriver final : public Driver {
public:
    void Start(std::shared_ptr<Transfer> t) override {
        if (FinishLocally(t)) return;
        const int id = nextId_++;
        const int timeout = static_cast<int>(std::min<long>(t->timeoutMs, 0x7fffffff));
        const std::string url = t->url;
        running_.emplace(id, std::move(t));
        sinkhole_fetch_start(id, url.c_str(), timeout);
    }

    void Wake() override {
        for (const auto& [id, t] : running_) {
            if (t->cancelled) sinkhole_fetch_abort(id);
        }
    }

    void Done(int id, int status, std::uint8_t* data, std::size_t length, int failure) {
        const auto it = running_.find(id);
        if (it == running_.end()) {
            std::free(data);
            return;
        }
        std::shared_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        t->responseCode = status;
        if (t->cancelled || failure == kAborted) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Request aborted";
        } else if (failure == kTimeout) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Request timeout";
        } else if (failure != kNone) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = "Cannot connect to destination host";
        } else if (length > t->maxBodyBytes) {
            t->result = WebRequest::Result::ConnectionError;
            t->error = LimitText(t->maxBodyBytes);
        } else {
            if (length > 0) t->body.assign(data, data + length);
            if (status >= 400) {
                t->result = WebRequest::Result::ProtocolError;
                t->error = "HTTP/1.1 " + std::to_string(status);
            } else {
                t->result = WebRequest::Result::Success;
            }
        }
        std::free(data);
        Complete(std::move(t));
    }

private:
    int nextId_ = 1;
    std::map<int, std::shared_ptr<Transfer>> running_;
};

Driver& Driver::Get() {
    static FetchDriver driver;
    return driver;
}

}  // namespace webrequest_detail

extern "C" EMSCRIPTEN_KEEPALIVE void sinkhole_fetch_done(int id, int status, std::uint8_t* data, int length,
                                                         int failure) {
    auto& driver = static_cast<webrequest_detail::FetchDriver&>(webrequest_detail::Driver::Get());
    driver.Done(id, status, data, static_cast<std::size_t>(length), failure);
}
