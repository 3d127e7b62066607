#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Image.h"

// An RGBA8 picture the renderer can sample. Owned through std::shared_ptr by materials and 2D
// draws; the GL backend uploads it on first use and again when `version()` changes (call
// MarkChanged after editing pixels()). Main thread only.
class Texture {
public:
    enum class Filter { Linear, Nearest };

    Texture() = default;
    explicit Texture(Image image, Filter filter = Filter::Linear) : image_(std::move(image)), filter_(filter) {}

    static std::shared_ptr<Texture> FromImage(Image image, Filter filter = Filter::Linear) {
        return std::make_shared<Texture>(std::move(image), filter);
    }

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    Filter filter() const { return filter_; }
    const Image& image() const { return image_; }
    Image& image() { return image_; }

    void SetImage(Image image) {
        image_ = std::move(image);
        MarkChanged();
    }
    void MarkChanged() { ++version_; }
    std::uint64_t version() const { return version_; }

private:
    Image image_;
    Filter filter_ = Filter::Linear;
    std::uint64_t version_ = 1;
};
