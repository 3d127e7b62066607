/*
 * Checks that pixels survive being written as PNG and read back, from memory and from a file, and
 * that bad input gives an empty image with an error text and not a crash. Gradient supplies pixels
 * in which misplaced bytes show up, and Put32 helps to build a PNG header by hand.
 */
#include "engine/core/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

Image Gradient(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    // Values wrap at 256, and since 7 is odd, 256 bytes in a row are all different. In a 5 x 3
    // image row 0 starts with 3 and row 1, at byte 20, with 143, so swapped rows or channels are
    // noticed.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return Image(w, h, std::move(rgba));
}

// Big-endian 32-bit.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Highest byte first: 13 becomes 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

TEST(Image, PngRoundTripKeepsEveryPixel) {
    const Image original = Gradient(5, 3);
    const auto png = original.EncodePng();
    ASSERT_FALSE(png.empty());
    const Image decoded = Image::Decode(png);
    ASSERT_FALSE(decoded.empty()) << decoded.error();
    EXPECT_EQ(decoded.width(), 5);
    EXPECT_EQ(decoded.height(), 3);
    EXPECT_EQ(decoded.pixels(), original.pixels());

    const auto path = std::filesystem::temp_directory_path() /
                      ("sinkhole-image-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(original.EncodePng(path, &error)) << error;
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(Image::Decode(bytes).pixels(), original.pixels());
    std::filesystem::remove(path);
}

TEST(Image, BadDataGivesAFailedImageWithAMessage) {
    const auto png = Gradient(4, 4).EncodePng();
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));

    // A PNG header claiming 100000 x 100000 pixels: refused before any allocation.
    std::vector<std::uint8_t> giant = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Length of the header data: 4 bytes of width, 4 of height and the 5 bytes after them.
    Put32(giant, 13);
    giant.insert(giant.end(), {'I', 'H', 'D', 'R'});
    // At four bytes a pixel this would take 40,000,000,000 bytes.
    Put32(giant, 100000);
    Put32(giant, 100000);
    giant.insert(giant.end(), {8, 6, 0, 0, 0});
    Put32(giant, 0);  // CRC, not checked by the reader

    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        truncated,
        giant,
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Image image = Image::Decode(cases[i]);
        EXPECT_TRUE(image.empty());
        EXPECT_FALSE(image.error().empty());
        // Encoding a failed image must give an empty result too.
        EXPECT_TRUE(image.EncodePng().empty());
    }
}

TEST(Image, ConstructionChecksTheBufferAndFlipSwapsRows) {
    // 2 x 2 pixels need 16 bytes, so 15 is one short.
    EXPECT_TRUE(Image(2, 2, std::vector<std::uint8_t>(15)).empty());
    EXPECT_FALSE(Image(2, 2, std::vector<std::uint8_t>(15)).error().empty());
    // The buffer length does match here, 0 * 2 * 4 = 0, so a zero side has to be refused by
    // itself.
    EXPECT_TRUE(Image(0, 2, {}).empty());

    Image image = Gradient(2, 3);
    const auto before = image.pixels();
    image.FlipVertically();
    const std::size_t row = 2 * 4;
    for (int y = 0; y < 3; ++y) {
        for (std::size_t x = 0; x < row; ++x) {
            // Row 0 trades places with row 2 and row 1 stays, while the bytes inside a row keep
            // their order.
            EXPECT_EQ(image.pixels()[y * row + x], before[(2 - y) * row + x]);
        }
    }
}
