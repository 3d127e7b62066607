#pragma once

#include <cstddef>
#include <cstdint>

// One entry per fuzz target, shared by the libFuzzer drivers and the corpus regression test.
// Each must return normally for every input: refusing bad input is fine, crashing is not.
namespace VelomarkAds::Fuzz {
void ParseJson(const std::uint8_t* data, std::size_t size);
void ConvertToDictionary(const std::uint8_t* data, std::size_t size);
void StoredForm(const std::uint8_t* data, std::size_t size);
// The body of an IP-to-country answer: only two ASCII letters may come out as a country code.
void CountryAnswer(const std::uint8_t* data, std::size_t size);
}  // namespace VelomarkAds::Fuzz
