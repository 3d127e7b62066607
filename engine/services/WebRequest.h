#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Image.h"

namespace webrequest_detail {
struct Transfer;
}

// One GET request: http and https (certificates verified) on libcurl, and file:// addresses
// (read from disk). Created and used on the main thread only:
//
//   auto request = WebRequest::Get(url);
//   request->SetTimeout(5);
//   request->SendWebRequest();
//   co_await *request;            // or poll isDone() once per frame
//   if (request->result() == WebRequest::Result::Success) Use(request->text());
//
// The transfer runs on the process's single web worker thread and never blocks the main thread.
// Its outcome becomes visible only at a frame pump (WebRequest::Pump(), run once per frame by the
// frame loop before Update): until then isDone() is false and result() is InProgress. Destroying a request
// (or Abort()) stops its transfer.
//
// Threads: a request shares one Transfer record with the worker. The worker alone touches the
// curl handle and fills the outcome fields; it hands the finished record to the main thread
// through the driver's mutex-guarded completion list, and Pump() marks it delivered. The main
// thread reads the outcome only after delivery, so those fields need no lock of their own; the
// cancel flag is atomic.
class WebRequest {
public:
    enum class Result {
        InProgress,
        Success,
        ConnectionError,      // no answer: refused, time-out, TLS failure, body over the limit,
                              // missing file, aborted, unsupported address
        ProtocolError,        // an HTTP answer with status 400 or above (body still readable)
        DataProcessingError,  // a picture request whose answer is not a picture
    };

    // Body size limit, bytes; an answer above it ends as ConnectionError.
    static constexpr std::size_t kDefaultMaxBodyBytes = 32u << 20;
    static constexpr int kMaxRedirects = 5;

    // The file:// address of a local file: the absolute path (a relative one is taken from the
    // working folder), every byte but unreserved ones and "/" percent-encoded, so that a path
    // with "%", "#", "?" or spaces reads back as the same file.
    static std::string FileAddress(const std::filesystem::path& path);

    static std::unique_ptr<WebRequest> Get(std::string url);
    // As Get, but the answer is decoded as a picture on the worker thread; an answer that is no
    // picture ends as DataProcessingError. image() then returns it without decoding again.
    static std::unique_ptr<WebRequest> GetTexture(std::string url);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Whole seconds for the whole transfer; 0 means no time-out. Before SendWebRequest only.
    void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }
    int timeout() const { return timeoutSeconds_; }
    // Finer time-out for tests; wins over SetTimeout when set.
    void SetTimeout(std::chrono::milliseconds timeout) { timeoutMs_ = timeout; }
    void SetMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }
    // Largest picture (width x height) a GetTexture request decodes; a bigger one ends as
    // DataProcessingError. Before SendWebRequest only.
    void SetMaxPicturePixels(std::int64_t pixels) { maxPicturePixels_ = pixels; }
    // PEM file of trusted certificates for https, instead of the system's store.
    void SetCaFile(std::string path) { caFile_ = std::move(path); }

    // Starts the transfer; a second call does nothing.
    void SendWebRequest();
    // Stops a running transfer; it ends as ConnectionError "Request aborted" at the next pump.
    void Abort();

    const std::string& url() const { return url_; }
    bool isDone() const;
    Result result() const;
    // HTTP status of the last answer (after redirects); 0 when there was none or for file://.
    long responseCode() const;
    // Empty on success; otherwise why it failed ("Request timeout", "HTTP/1.1 404", ...).
    const std::string& error() const;
    // The body as received (the body of an error answer too); empty until done.
    const std::vector<std::uint8_t>& bytes() const;
    std::string text() const;
    // The body decoded as a picture, once; a failed Image (error() says why) when it is not.
    const Image& image() const;

    // Delivers finished transfers to their requests. Main thread only. The frame loop does it
    // once per frame through an engine system that the first SendWebRequest installs (again
    // after Engine::ResetForTests); call it directly only where no frame loop runs.
    static void Pump();
    // Installs that engine system now (the app may call it at start-up); idempotent.
    static void InstallFramePump();
    // Blocks up to `maxWait` until some transfer has finished, then pumps. For tools and tests
    // that have no frame loop; returns whether anything was delivered.
    static bool WaitAndPump(std::chrono::milliseconds maxWait);
    // Blocks up to `maxWait` until some finished transfer waits for delivery, without
    // delivering it (a headless loop waits here, then ticks a frame).
    static bool WaitForFinished(std::chrono::milliseconds maxWait);
    // Sets the CA file that new requests start with ("" for the system store).
    static void SetDefaultCaFile(std::string path);
    // Number of started transfers not yet delivered.
    static std::size_t pendingCount();

private:
    struct Private {};

public:
    // Use Get or GetTexture.
    WebRequest(Private, std::string url, bool decodePicture);

private:
    std::string url_;
    bool decodePicture_ = false;
    int timeoutSeconds_ = 0;
    std::optional<std::chrono::milliseconds> timeoutMs_;
    std::size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
    std::int64_t maxPicturePixels_ = Image::kMaxPixels;
    std::string caFile_;
    std::shared_ptr<webrequest_detail::Transfer> transfer_;
    mutable std::optional<Image> image_;  // decoded on first image() call
};
