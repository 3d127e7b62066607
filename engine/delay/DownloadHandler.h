#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/WebRequest.h"

namespace VelomarkAds {

// What a finished web request downloaded: a view of the request's body, handed to the callbacks
// of DelayBehaviour::StartWebRequest. Valid only during the callback (the request owns the body).
class DownloadHandler {
public:
    explicit DownloadHandler(const WebRequest& request) : mRequest(request) {}

    const std::vector<std::uint8_t>& data() const { return mRequest.bytes(); }
    std::string text() const { return mRequest.text(); }
    const Image& image() const { return mRequest.image(); }
    bool isDone() const { return mRequest.isDone(); }
    const std::string& error() const { return mRequest.error(); }

private:
    const WebRequest& mRequest;
};

}  // namespace VelomarkAds
