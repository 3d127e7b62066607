/*
 * Implements the request object and the platform-independent part of the driver. SendWebRequest
 * copies the settings into a shared Transfer and submits it; the backend fills in the outcome and
 * calls Complete, which decodes a picture if asked and queues the record. Pump, on the main
 * thread, marks it delivered, and only then do the accessors show the outcome. The outcome fields
 * must therefore be final before the record is queued. Requests that need no network end in
 * FinishLocally.
 */
#include "engine/services/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/LocalFile.h"
#include "engine/services/WebRequestDriver.h"

namespace webrequest_detail {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string LimitText(std::size_t limit) {
    return "Response body exceeds the size limit of " + std::to_string(limit) + " bytes";
}

namespace {

// "%20" -> " "; a malformed escape is kept as it stands.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it is, while "%41"
        // becomes 'A'. The digit check also keeps std::stoi from throwing.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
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
    // Removes 9 of the 10 matched characters to keep the slash: "localhost/tmp/a" becomes
    // "/tmp/a".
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
        t.error = file.status == LocalFile::Status::TooLarge  ? LimitText(t.maxBodyBytes)
                  : file.status == LocalFile::Status::Missing ? "Cannot open file " + path.string() + ": not found"
                                                              : "Cannot open file " + path.string() + ": " + file.error;
        return;
    }
    t.body.assign(file.bytes.begin(), file.bytes.end());
    t.result = WebRequest::Result::Success;
}

}  // namespace

// Runs after the result is set and may turn Success into DataProcessingError. A failed Image is
// stored too, so image() returns its error without a second decode.
void DecodeIfAsked(Transfer& t) {
    if (!t.decodePicture || t.result != WebRequest::Result::Success) return;
    t.image = Image::Decode(std::span<const std::uint8_t>(t.body), t.maxPicturePixels);
    if (t.image->empty()) {
        t.result = WebRequest::Result::DataProcessingError;
        t.error = "Failed to decode picture: " + t.image->error();
    }
}

void Driver::Complete(std::shared_ptr<Transfer> transfer) {
    // Decoding comes before the lock because it can be slow, and Pump on the main thread takes the
    // same mutex.
    DecodeIfAsked(*transfer);
    {
        MutexLock lock(mutex_);
        completed_.push_back(std::move(transfer));
    }
    doneCv_.notify_all();
}

void Driver::Pump() {
    std::vector<std::shared_ptr<Transfer>> done;
    {
        MutexLock lock(mutex_);
        // Swapping the list out keeps the lock short. The delivered flag and pending_ belong to
        // the main thread, so the loop below needs no lock.
        done.swap(completed_);
    }
    for (auto& t : done) {
        t->delivered = true;
        --pending_;
    }
}

bool Driver::WaitForFinished(std::chrono::milliseconds maxWait) {
    // A fixed deadline keeps repeated wake-ups from extending the wait. The list is tested again
    // after a failed wait, as a transfer may have finished just then.
    const auto deadline = std::chrono::steady_clock::now() + maxWait;
    MutexLock lock(mutex_);
    while (completed_.empty()) {
        if (!mutex_.WaitUntil(doneCv_, deadline)) return !completed_.empty();
    }
    return true;
}

// The cancel flag is tested first, so a file request already aborted never touches the disk. On
// true, the pointer has been moved into Complete and the caller's t is empty.
bool Driver::FinishLocally(std::shared_ptr<Transfer>& t) {
    const std::string scheme = Lower(std::string_view(t->url).substr(0, t->url.find(':')));
    if (t->cancelled) {
        t->result = WebRequest::Result::ConnectionError;
        t->error = "Request aborted";
    } else if (scheme == "file" && t->url.size() > 7 && std::string_view(t->url).substr(4, 3) == "://") {
        ReadLocalFile(*t);
    } else if (scheme != "http" && scheme != "https") {
        t->result = WebRequest::Result::ConnectionError;
        t->error = "Unsupported address (only http, https and file:// are fetched)";
    } else {
        return false;
    }
    Complete(std::move(t));
    return true;
}

}  // namespace webrequest_detail

using webrequest_detail::Driver;
using webrequest_detail::Transfer;

namespace {

// Delivers finished transfers once per frame, after the fixed steps and before Update, so a
// routine waiting on a request resumes in the same frame's routine pass.
class WebRequestPump final : public EngineSystem {
public:
    WebRequestPump() { installed() = true; }
    // Clearing the flag lets the next InstallFramePump add a new pump once this one has been
    // destroyed.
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
        // Without the cast, bytes from 0x80 up could give negative table indexes. A space, 0x20,
        // becomes "%20": high digit 2, low digit 0.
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

// The backend was handed its own reference to the Transfer, so the record can outlive this
// request; it counts in pendingCount() until a pump takes it.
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
    // The millisecond value wins if set; otherwise 5 seconds become 5000, and a negative count
    // becomes 0, no time-out.
    t->timeoutMs = timeoutMs_ ? static_cast<long>(timeoutMs_->count())
                              : static_cast<long>(std::max(0, timeoutSeconds_)) * 1000L;
    t->maxBodyBytes = maxBodyBytes_;
    t->maxPicturePixels = maxPicturePixels_;
    t->caFile = caFile_;
    t->decodePicture = decodePicture_;
    transfer_ = t;
    InstallFramePump();
    Driver::Get().Submit(std::move(t));
}

void WebRequest::Abort() {
    if (!transfer_) {
        // Never sent: done at once, as an aborted request.
        transfer_ = std::make_shared<Transfer>();
        transfer_->url = url_;
        transfer_->result = Result::ConnectionError;
        transfer_->error = "Request aborted";
        // Set here because this record never enters the driver, so no pump would deliver it. A
        // later SendWebRequest does nothing, since transfer_ is set.
        transfer_->delivered = true;
        return;
    }
    if (transfer_->delivered) return;
    transfer_->cancelled = true;
    Driver::Get().Wake();
}

bool WebRequest::isDone() const { return transfer_ && transfer_->delivered; }

WebRequest::Result WebRequest::result() const { return isDone() ? transfer_->result : Result::InProgress; }

long WebRequest::responseCode() const { return isDone() ? transfer_->responseCode : 0; }

const std::string& WebRequest::error() const { return isDone() ? transfer_->error : NoText(); }

const std::vector<std::uint8_t>& WebRequest::bytes() const { return isDone() ? transfer_->body : NoBytes(); }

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
    // Reached for a plain Get, or a GetTexture that ended without decoding; the result is cached
    // for later calls.
    if (!image_) image_ = Image::Decode(std::span<const std::uint8_t>(transfer_->body), maxPicturePixels_);
    return *image_;
}

void WebRequest::Pump() { Driver::Get().Pump(); }

void WebRequest::InstallFramePump() {
    if (!WebRequestPump::installed()) Engine::AddSystem(std::make_unique<WebRequestPump>(), -50);
}

bool WebRequest::WaitForFinished(std::chrono::milliseconds maxWait) { return Driver::Get().WaitForFinished(maxWait); }

bool WebRequest::WaitAndPump(std::chrono::milliseconds maxWait) {
    // Any finished transfer ends the wait, so a caller interested in one request must loop on its
    // isDone().
    if (!WaitForFinished(maxWait)) return false;
    Pump();
    return true;
}

void WebRequest::SetDefaultCaFile(std::string path) { DefaultCaFile() = std::move(path); }

std::size_t WebRequest::pendingCount() { return Driver::Get().pending(); }
