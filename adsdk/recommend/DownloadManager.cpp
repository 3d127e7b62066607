/*
 * Brings the contents of an address to the callbacks waiting for it and keeps a copy on disk.
 * Download files the callback under the address, then AddTask reads the cached file, starts a web
 * request or queues it. LoadRemoteFile runs the request as a coroutine and passes a good answer to
 * HandleDownload, which stores web bytes and then delivers them. Success or not, DownloadEnd
 * follows: it drops the address's callbacks, frees the place and has AddTask draw from the queue.
 */
#include "adsdk/recommend/DownloadManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "adsdk/utils/StringUtil.h"
#include "engine/core/Image.h"
#include "engine/services/Application.h"
#include "engine/services/WebRequest.h"

namespace VelomarkAds {
namespace fs = std::filesystem;

void WriteDownloadCacheFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    const fs::path tmp = path.string() + ".part";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + tmp.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so each turn goes on from done: if 6 of 10 bytes are
    // taken, the next turn offers the last 4. An interrupted call is repeated; a result of 0
    // counts as failure.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::error_code ec;
        fs::remove(tmp, ec);
        throw std::runtime_error("cannot write " + path.string() + ": " + why);
    }
    // Syncing the folder makes the rename itself survive a crash. A failure here is ignored, as
    // the new file is already in place.
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void DownloadManager::TaskInfo::AddCallBack(const CallBack& cb) {
    if (!cb) return;
    if (std::find(mCallBacks.begin(), mCallBacks.end(), cb) == mCallBacks.end()) mCallBacks.push_back(cb);
}

void DownloadManager::TaskInfo::RemoveCallBack(const CallBack& cb) {
    auto it = std::find(mCallBacks.begin(), mCallBacks.end(), cb);
    if (it != mCallBacks.end()) mCallBacks.erase(it);
}

void DownloadManager::TaskInfo::DownloadEnd(const MemoryCache& cache) {
    // Taken out first: a callback may ask for more downloads, which changes the map we live in.
    const std::vector<CallBack> callbacks = std::move(mCallBacks);
    mCallBacks.clear();
    for (const CallBack& cb : callbacks) cb(cache);
}

// The extension runs to the end of the address, query included: a last segment "a.png?v=2" gives
// the digits followed by "..png?v=2". A dot at the very end counts as no extension.
std::string DownloadManager::CacheFileName(const std::string& url) {
    const std::size_t slash = url.find_last_of('/');
    const std::string segment = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::size_t dot = segment.find_last_of('.');
    std::string extension;
    if (dot != std::string::npos && dot + 1 < segment.size()) extension = segment.substr(dot);
    return StringUtil::GetMD5WithString(url) + "." + extension;
}

DownloadManager::RequestBean DownloadManager::RequestBean::For(const std::string& url, const std::string& folder) {
    RequestBean bean;
    bean.url = url;
    bean.fileNameMd5 = StringUtil::GetMD5WithString(url);
    bean.downloadFolder = (fs::path(Application::persistentDataPath()) / folder).string();
    bean.saveFilePath = (fs::path(bean.downloadFolder) / CacheFileName(url)).string();
    return bean;
}

void DownloadManager::Download(const std::string& url, const CallBack& callback, DownloadHandlerType downloadHandler,
                               const std::string& downloadFolder) {
    if (url.empty()) return;
    if (callback) {
        TaskInfo& info = mDownloadCallBack[url];
        info.mUrl = url;
        info.AddCallBack(callback);
    }
    RequestBean bean = RequestBean::For(url, downloadFolder);
    const bool running = std::find(mCurrentDownloadTask.begin(), mCurrentDownloadTask.end(), bean) !=
                         mCurrentDownloadTask.end();
    const bool waiting = std::any_of(mWaitDownloadTask.begin(), mWaitDownloadTask.end(),
                                     [&](const auto& w) { return w.first == bean; });
    if (running || waiting) return;  // that request serves the callback
    AddTask(std::move(bean), downloadHandler);
}

// Given a request, places that one. Given none, takes waiting requests from the front until one
// starts a web download, the list is empty or the places are full.
void DownloadManager::AddTask(std::optional<RequestBean> requestBean, DownloadHandlerType downloadHandler) {
    const bool pump = !requestBean;
    while (true) {
        if (pump) {
            if (mWaitDownloadTask.empty() || static_cast<int>(mCurrentDownloadTask.size()) > MaxDownloadNum) return;
            requestBean = std::move(mWaitDownloadTask.front().first);
            downloadHandler = mWaitDownloadTask.front().second;
            mWaitDownloadTask.erase(mWaitDownloadTask.begin());
        }
        std::error_code ec;
        if (fs::is_regular_file(requestBean->saveFilePath, ec)) {
            // Disk reads take no running place; nobody waiting for the address means nothing to do.
            if (mDownloadCallBack.find(requestBean->url) != mDownloadCallBack.end()) {
                StartCoroutine(LoadRemoteFile(std::move(*requestBean), false, downloadHandler));
            }
            // A pumped request that took no place must not hold up the ones behind it.
            if (pump) continue;
            return;
        }
        // Only a new request can be parked here, since a pumped one has just passed the same test.
        // With MaxDownloadNum at 3, three running let this one start as the fourth; four make it
        // wait.
        if (static_cast<int>(mCurrentDownloadTask.size()) > MaxDownloadNum) {
            mWaitDownloadTask.emplace_back(std::move(*requestBean), downloadHandler);
            return;
        }
        // Listed before the coroutine starts, so that Download finds the request running; a copy,
        // because the next line moves the bean away.
        mCurrentDownloadTask.push_back(*requestBean);
        StartCoroutine(LoadRemoteFile(std::move(*requestBean), true, downloadHandler));
        return;
    }
}

// The bean is taken by value because the coroutine outlives the call in AddTask; a reference would
// dangle after the co_await.
Routine DownloadManager::LoadRemoteFile(RequestBean requestBean, bool isNet, DownloadHandlerType downloadHandler) {
    {
        // The cache file by a proper address: absolute (the data folder may be given relative to
        // the working folder) and escaped (its path may hold "%", "#" or spaces).
        const std::string address = isNet ? requestBean.url : WebRequest::FileAddress(requestBean.saveFilePath);
        std::unique_ptr<WebRequest> request = downloadHandler == DownloadHandlerType::Texture
                                                  ? WebRequest::GetTexture(address)
                                                  : WebRequest::Get(address);
        request->SetTimeout(mDownloadTimeOut);
        request->SetMaxBodyBytes(MaxFileBytes);
        request->SetMaxPicturePixels(MaxPicturePixels);
        request->SendWebRequest();
        co_await *request;
        // A picture request whose answer is no picture fails like a network error: nothing is
        // cached, no callback runs.
        if (request->result() == WebRequest::Result::Success) {
            HandleDownload(requestBean, *request, isNet, downloadHandler == DownloadHandlerType::Texture);
        }
    }
    // Reached after failures too; otherwise a failed download would hold its place and its
    // callbacks for good.
    DownloadEnd(requestBean);
}

bool DownloadManager::HandleDownload(const RequestBean& requestBean, const WebRequest& handle, bool isNet,
                                     bool picture) {
    if (isNet) {
        try {
            // Stored before delivery, so the saveFilePath a callback receives names a finished
            // file. A disk read skips this, as its bytes came from that file.
            WriteDownloadCacheFile(requestBean.saveFilePath, handle.bytes());
        } catch (const std::exception& e) {
            DebugLog(std::string("DownloadManager: ") + e.what());
            return false;
        }
    }
    auto it = mDownloadCallBack.find(requestBean.url);
    // No entry is no failure: Download may have been called without a callback, or another read
    // has already served the address.
    if (it == mDownloadCallBack.end()) return true;
    MemoryCache cache;
    cache.data = handle.bytes();
    cache.text = handle.text();
    if (picture && handle.image()) cache.tex = std::make_shared<Image>(handle.image());
    cache.requestBean = requestBean;
    // DownloadEnd of the TaskInfo may reach Download again, which may add to the map: call it
    // on a copy so the entry can change underneath.
    TaskInfo info = std::move(it->second);
    it->second.mCallBacks.clear();
    info.DownloadEnd(cache);
    return true;
}

// The place must be freed before AddTask looks for the next request: with four running, a pump
// made first would see 4 > 3 and start nothing.
void DownloadManager::DownloadEnd(const RequestBean& requestBean) {
    mDownloadCallBack.erase(requestBean.url);
    std::erase(mCurrentDownloadTask, requestBean);
    std::erase_if(mWaitDownloadTask, [&](const auto& w) { return w.first == requestBean; });
    // The handler given here is a filler; a pumped request brings its own from the waiting list.
    AddTask(std::nullopt, DownloadHandlerType::Buffer);
}

}  // namespace VelomarkAds
