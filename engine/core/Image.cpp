/*
 * Turns encoded picture bytes into RGBA pixels and writes such pixels out as PNG, with stb doing
 * the format work. Decode checks the size in the header before it decodes, then hands the buffer
 * to the Image constructor, which checks it again. Failures are reported through values: a failed
 * decode yields an Image with error_ set, a failed encode an empty vector, or false with a
 * message. Rows are tightly packed, four bytes per pixel.
 */
#include "engine/core/Image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

// stb is compiled into this file only, with internal linkage, so it cannot clash with another
// copy of stb linked into the program (Debian also ships a prebuilt libstb).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#if !defined(__clang__)  // clang has no -Wshadow=local and warns about the unknown name
#pragma GCC diagnostic ignored "-Wshadow=local"
#endif
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

Image::Image(int width, int height, std::vector<std::uint8_t> rgba) {
    // The product is taken in 64 bits, since two large int sizes would overflow. A rejected
    // picture keeps its default size and pixels, with error_ set.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels) {
        error_ = "invalid picture size " + std::to_string(width) + "x" + std::to_string(height);
        return;
    }
    const auto expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // A 2x3 picture needs 2 * 3 * 4 = 24 bytes; another length is refused, because FlipVertically
    // and EncodePng compute offsets from the size alone.
    if (rgba.size() != expected) {
        error_ = "pixel buffer holds " + std::to_string(rgba.size()) + " bytes, expected " + std::to_string(expected);
        return;
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
}

Image Image::Failed(std::string error) {
    Image image;
    image.error_ = std::move(error);
    return image;
}

Image Image::Decode(std::span<const char> bytes, std::int64_t maxPixels) {
    return Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  maxPixels);
}

Image Image::Decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    if (bytes.empty()) return Failed("no picture data (0 bytes)");
    // stb takes the length as an int, so the cast below must not lose bits.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Failed("picture data too large");
    const int length = static_cast<int>(bytes.size());

    int w = 0, h = 0, channels = 0;
    // Reads just the header, so that an oversized picture is refused before memory for its pixels
    // is allocated.
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) {
        return Failed(std::string("not a readable picture: ") + stbi_failure_reason());
    }
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > std::min(maxPixels, kMaxPixels)) {
        return Failed("picture size " + std::to_string(w) + "x" + std::to_string(h) + " is above the limit");
    }

    // The final 4 makes stb convert to RGBA whatever the source holds; channels still reports the
    // file's own count and must not be used for the size.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
    if (data == nullptr) return Failed(std::string("picture decode failed: ") + stbi_failure_reason());
    const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    std::vector<std::uint8_t> rgba(data, data + size);
    stbi_image_free(data);
    return Image(w, h, std::move(rgba));
}

void Image::FlipVertically() {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    // With height 3, rows 0 and 2 swap and row 1 stays; with height 0, bottom starts at -1 and the
    // loop does not run.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels_.begin() + static_cast<std::ptrdiff_t>(row * top),
                         pixels_.begin() + static_cast<std::ptrdiff_t>(row * (top + 1)),
                         pixels_.begin() + static_cast<std::ptrdiff_t>(row * bottom));
    }
}

namespace {
// Write callback for stb; it appends, so output delivered in pieces also ends up in order.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), begin, begin + size);
}
}  // namespace

std::vector<std::uint8_t> Image::EncodePng() const {
    std::vector<std::uint8_t> out;
    if (empty()) return out;
    if (!stbi_write_png_to_func(&AppendBytes, &out, width_, height_, 4, pixels_.data(), width_ * 4)) {
        out.clear();
    }
    return out;
}

bool Image::EncodePng(const std::filesystem::path& path, std::string* error) const {
    auto fail = [&](std::string message) {
        if (error != nullptr) *error = std::move(message);
        return false;
    };
    if (empty()) return fail("cannot write an empty picture to " + path.string());
    // Encoded before the file is opened, so a failed encoding does not truncate an existing file.
    const std::vector<std::uint8_t> png = EncodePng();
    if (png.empty()) return fail("PNG encoding failed for " + path.string());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return fail("cannot open " + path.string() + " for writing: " + std::strerror(errno));
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes the stream's buffer, so a late write error, such as a full disk, shows up in
    // the check below.
    file.close();
    if (!file) return fail("writing " + path.string() + " failed: " + std::strerror(errno));
    return true;
}
