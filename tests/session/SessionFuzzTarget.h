#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds the bytes (first byte: how they are cut into reads) through the frame reader and every
// command reader, and checks what must hold for any input: no crash, the frames that come out
// are exactly those of the stream, the buffer never holds a frame's worth without giving it
// out, and an impossible length is always reported. false with *failure on a broken invariant.
bool checkSessionInput(const std::uint8_t* data, std::size_t size, std::string* failure);
