// The routine half of MobileUtils, apart so that code using only the plain helpers does not
// link the frame loop.
#include "adsdk/api/MobileUtils.h"
#include "engine/services/WebRequest.h"

namespace VelomarkAds {

// The arguments are taken by value because the routine's frame outlives the call that made it.
Routine MobileUtils::AsyncGetTxtFromFile(std::string path, std::function<void(std::string)> action) {
    co_await WaitForEndOfFrame{};
    std::string text;
    {
        // The inner block destroys the request before action runs, so the text is taken out first.
        // The second end-of-frame wait belongs to the success path; after a failure action gets ""
        // as soon as the request ends.
        std::unique_ptr<WebRequest> request = WebRequest::Get(path);
        request->SetTimeout(2);
        request->SendWebRequest();
        co_await *request;
        if (request->result() == WebRequest::Result::Success) {
            text = request->text();
            co_await WaitForEndOfFrame{};
        }
    }
    if (action) action(std::move(text));
}

Routine MobileUtils::AsyncGetDataFromUrl(std::string url, std::function<void(std::shared_ptr<WebRequest>)> action) {
    if (!url.empty()) {
        std::shared_ptr<WebRequest> request = WebRequest::Get(url);
        request->SendWebRequest();
        // The request may still be running here, and this routine drops its own pointer right
        // after the call, so action must keep the shared_ptr if it wants the result.
        if (action) action(request);
    }
    co_await NextFrame{};
}

Routine MobileUtils::AsyncGetDataFromUrl(std::string url, std::function<void(std::string)> action) {
    return AsyncGetDataFromUrl(std::move(url), std::nullopt, std::move(action));
}

Routine MobileUtils::AsyncGetDataFromUrl(std::string url, std::optional<std::string> defaultText,
                                         std::function<void(std::string)> action) {
    std::string text;
    if (!url.empty()) {
        std::unique_ptr<WebRequest> request = WebRequest::Get(url);
        request->SendWebRequest();
        while (!request->isDone()) co_await NextFrame{};
        if (request->result() == WebRequest::Result::Success) text = request->text();
    }
    // A failed request, a successful one with an empty body and an empty url all arrive here as
    // empty text.
    if (text.empty() && defaultText) text = *defaultText;
    if (action) action(std::move(text));
}

}  // namespace VelomarkAds
