#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "engine/core/Routine.h"

class Image;
class WebRequest;

namespace VelomarkAds {

// The cache writer of DownloadManager: replaces `path` with `bytes` so that a crash leaves the
// old file or the whole new one, never a truncated picture that a later disk read would take as
// valid. The bytes go to a temporary file beside it (path + ".part", which no cache name can
// equal), then fsync, rename over `path`, fsync of the folder; the folder is created if needed.
// Throws std::runtime_error when the file cannot be written; the old file is then kept. Touches
// no shared state (any thread); the manager calls it on the main thread.
void WriteDownloadCacheFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Fetches files into a disk cache under the persistent folder and hands their contents to the
// callbacks waiting for each address. A cached address is read back from disk (a file://
// request for the cache file's absolute, escaped path) instead of the web. Files above
// MaxFileBytes and pictures above MaxPicturePixels fail like network errors. At most four web downloads run at once (a
// new one starts while at most MaxDownloadNum run); later ones wait in a first-in-first-out list. Every request has a
// time-out of DownloadTimeOut seconds. Failures call no callback. Main thread only.
class DownloadManager : public SingletonMonoDontDestroy<DownloadManager> {
public:
    static constexpr int MaxDownloadNum = 3;
    static constexpr int DownloadTimeOut = 5;  // seconds
    // Largest file fetched, and largest picture decoded: what a phone screen can show (a small
    // compressed file can claim a huge picture; 4096 x 4096 RGBA is 64 MiB).
    static constexpr std::size_t MaxFileBytes = 8u << 20;
    static constexpr std::int64_t MaxPicturePixels = 4096LL * 4096LL;

    // Which download handler a request uses: the plain byte buffer, or a picture decoder.
    enum class DownloadHandlerType { Buffer, Texture };

    struct RequestBean {
        std::string url;
        std::string fileNameMd5;     // 32 lower-case hexadecimal digits of the address
        std::string downloadFolder;  // persistent folder joined with the caller's folder
        std::string saveFilePath;    // downloadFolder / (fileNameMd5 + "." + extension)

        bool operator==(const RequestBean& o) const {
            return url == o.url && fileNameMd5 == o.fileNameMd5 && downloadFolder == o.downloadFolder;
        }
        static RequestBean For(const std::string& url, const std::string& folderUnderPersistent);
    };

    // What a callback receives.
    struct MemoryCache {
        std::vector<std::uint8_t> data;
        std::string text;            // data as UTF-8 text
        std::shared_ptr<Image> tex;  // the picture for a Texture request; null otherwise
        RequestBean requestBean;
    };

    // A callback with an identity, so the same callback is not added twice for one address.
    // Bound(object, &T::Method) is equal to any other Bound of the same method on the same
    // object; a plain function is equal only to its own copies.
    class CallBack {
    public:
        CallBack() = default;
        CallBack(std::function<void(const MemoryCache&)> fn)  // NOLINT: implicit by design
            : mFn(std::move(fn)), mIdentity(std::make_shared<int>(0)) {}
        template <class T>
        static CallBack Bound(T* object, void (T::*method)(const MemoryCache&)) {
            CallBack cb;
            cb.mFn = [object, method](const MemoryCache& cache) { (object->*method)(cache); };
            cb.mObject = object;
            cb.mMethod.assign(reinterpret_cast<const char*>(&method), sizeof method);
            return cb;
        }
        explicit operator bool() const { return static_cast<bool>(mFn); }
        void operator()(const MemoryCache& cache) const { mFn(cache); }
        bool operator==(const CallBack& o) const {
            if (mObject != nullptr || o.mObject != nullptr) return mObject == o.mObject && mMethod == o.mMethod;
            return mIdentity != nullptr && mIdentity == o.mIdentity;
        }

    private:
        std::function<void(const MemoryCache&)> mFn;
        std::shared_ptr<int> mIdentity;  // plain functions: shared by copies only
        const void* mObject = nullptr;
        std::string mMethod;  // bytes of the member pointer
    };

    // The callbacks waiting for one address.
    class TaskInfo {
    public:
        std::string mUrl;
        std::vector<CallBack> mCallBacks;

        void AddCallBack(const CallBack& cb);
        void RemoveCallBack(const CallBack& cb);
        void ClearCallBack() { mCallBacks.clear(); }
        int Count() const { return static_cast<int>(mCallBacks.size()); }
        // Calls every callback in order with `cache`, then empties the list.
        void DownloadEnd(const MemoryCache& cache);
    };

    // Requests `url` into persistent folder / downloadFolder. An empty url does nothing.
    void Download(const std::string& url, const CallBack& callback, DownloadHandlerType downloadHandler,
                  const std::string& downloadFolder);

    // The cache file name for an address: the MD5 digits, ".", then the extension of the last
    // "/"-segment from its last dot on (with that dot): "...png" gives "<md5>..png"; no
    // extension gives "<md5>.".
    static std::string CacheFileName(const std::string& url);

    std::map<std::string, TaskInfo> mDownloadCallBack;
    std::vector<RequestBean> mCurrentDownloadTask;
    // Time-out of every request (web or disk), set when the request starts: DownloadTimeOut
    // seconds unless changed (tests shorten it rather than wait it out).
    std::chrono::milliseconds mDownloadTimeOut{std::chrono::seconds(DownloadTimeOut)};
    // Waiting web downloads, oldest first, each with the handler it was asked with.
    std::vector<std::pair<RequestBean, DownloadHandlerType>> mWaitDownloadTask;

private:
    void AddTask(std::optional<RequestBean> requestBean, DownloadHandlerType downloadHandler);
    Routine LoadRemoteFile(RequestBean requestBean, bool isNet, DownloadHandlerType downloadHandler);
    // False when the received bytes could not be stored (the request then counts as failed).
    bool HandleDownload(const RequestBean& requestBean, const WebRequest& handle, bool isNet, bool picture);
    void DownloadEnd(const RequestBean& requestBean);
};

}  // namespace VelomarkAds
