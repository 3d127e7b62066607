#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A decoded picture: width x height pixels, 4 bytes each (R, G, B, A), rows top to bottom.
// A failed decode gives an empty image whose error() says why; nothing here throws or aborts on
// bad input. Decoding and encoding touch no shared state, so any thread may use them.
class Image {
public:
    // Pictures above this many pixels are refused before decoding (a small file can claim a
    // huge size; 8192 x 8192 RGBA is 256 MiB).
    static constexpr std::int64_t kMaxPixels = 8192LL * 8192LL;

    Image() = default;
    // `rgba` must hold width * height * 4 bytes; otherwise the result is an empty, failed image.
    Image(int width, int height, std::vector<std::uint8_t> rgba);

    // PNG or JPEG (and the other formats stb_image reads) from encoded bytes. A picture of more
    // than `maxPixels` (width x height) is refused before decoding.
    static Image Decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kMaxPixels);
    static Image Decode(std::span<const char> bytes, std::int64_t maxPixels = kMaxPixels);
    static Image Failed(std::string error);

    bool empty() const { return width_ == 0 || height_ == 0; }
    explicit operator bool() const { return !empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // width * 4 bytes per row.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    // Why the last decode or construction failed; empty for a good image.
    const std::string& error() const { return error_; }

    // Reverses the row order (GL read-backs come bottom row first).
    void FlipVertically();

    // PNG bytes of this picture; empty for an empty image or when encoding fails.
    std::vector<std::uint8_t> EncodePng() const;
    // Writes a PNG file (the file is replaced). False with *error set when that fails.
    bool EncodePng(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::string error_;
};
