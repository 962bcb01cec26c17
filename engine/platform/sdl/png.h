// engine/platform/sdl/png.h — writing RGBA images as PNG files.
//
// A small encoder: one IDAT of stored (uncompressed) deflate blocks, so it needs no
// compression library. Rows are given top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::sdl {

// Writes `rgba` (width*height*4 bytes, top row first); false with `error` set on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace engine::sdl
