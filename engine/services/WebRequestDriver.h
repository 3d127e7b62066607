#pragma once

// Internal to engine/services: the record a request shares with the web-request backend, and
// the backend interface. One backend is built per platform: libcurl on a worker thread
// (CurlDriver.desktop.cpp) or the browser's fetch (FetchDriver.web.cpp). WebRequest.cpp holds
// what they share: the hand-over of finished transfers to the main thread and file:// reads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/ThreadAnnotations.h"
#include "engine/services/WebRequest.h"

namespace webrequest_detail {

// What a request and the backend share; see the threading note in WebRequest.h.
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
    char errorBuffer[256] = {};  // the backend's own error text (curl writes it)

    // Main thread only.
    bool delivered = false;
};

std::string LimitText(std::size_t limit);
std::string Lower(std::string_view text);
// Decodes the body as a picture when the request asked for one (any thread).
void DecodeIfAsked(Transfer& t);

// The process's one web-request backend. Finished transfers go back through Complete() (from
// any thread) onto a mutex-guarded list that Pump() hands to their requests on the main thread.
class Driver {
public:
    // The backend of this build, created on first use.
    static Driver& Get();
    virtual ~Driver() = default;

    // Main thread: hands a transfer to the backend.
    void Submit(std::shared_ptr<Transfer> transfer) {
        ++pending_;
        Start(std::move(transfer));
    }
    // Main thread: a request was aborted or destroyed; the backend ends its transfer soon.
    virtual void Wake() = 0;

    void Pump();
    bool WaitForFinished(std::chrono::milliseconds maxWait);
    std::size_t pending() const { return pending_; }

protected:
    Driver() = default;
    // Main thread: takes over a transfer (the backend begins it on its own thread or at once).
    virtual void Start(std::shared_ptr<Transfer> transfer) = 0;
    // Any thread: the transfer's outcome is filled in; it is delivered at the next pump.
    void Complete(std::shared_ptr<Transfer> transfer);
    // Any thread, first step of a backend's begin: ends at once (and completes) what needs no
    // network: an aborted transfer, a file:// read, an address of another scheme. Returns
    // whether it did; otherwise the transfer is an http or https GET for the backend.
    bool FinishLocally(std::shared_ptr<Transfer>& transfer);

private:
    Mutex mutex_;
    std::condition_variable doneCv_;
    std::vector<std::shared_ptr<Transfer>> completed_ GUARDED_BY(mutex_);
    std::size_t pending_ = 0;  // main thread only
};

}  // namespace webrequest_detail
