#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry for the development backend's request reading, shared by the libFuzzer driver and
// the corpus replay test. Returns normally for every input; a broken property aborts.
namespace DevServerFuzz {
// The bytes as a request head: parsed, then answered by a dev server whose root holds one
// picture and a symlink that points out of it. Whatever the request, an answered file lies
// inside the root.
void RequestHead(const std::uint8_t* data, std::size_t size);
}  // namespace DevServerFuzz
