#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entries for the files and downloads that the engine and the game read: the levels file,
// the preference file and downloaded pictures. Shared by the libFuzzer drivers and the corpus
// replay test, like the ad layer's entries in FuzzEntries.h. Each must return normally for every
// input; a broken property aborts.
namespace SinkholeFuzz {
// The levels file text, read without and with the shipped item database.
void LevelsFile(const std::uint8_t* data, std::size_t size);
// The bytes as FOLDER/prefs.json, loaded by a PrefsStore (a damaged file on disk).
void PrefsFile(const std::uint8_t* data, std::size_t size);
// The body of a picture download, decoded as the web request's picture answer does.
void PictureBytes(const std::uint8_t* data, std::size_t size);
}  // namespace SinkholeFuzz
