// engine/platform/sdl/font_raster.h — turns one line of UTF-8 text into a white RGBA image.
//
// The renderer's text cache asks it for each new (text, size, weight, outline) and uploads the
// image as a texture. One text path for the window and the web build: stb_truetype (Debian's
// libstb-dev, header only) rasterises the DejaVu font files. `px` is the font's em in pixels,
// the image is as tall as the font's ascent to descent, and an outline of `o` pixels grows it
// by `o` on every side (the coverage spread by a round brush of that radius).
// Owns the loaded font files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::sdl {

struct TextImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first, white with coverage as alpha
};

class FontRaster {
public:
    FontRaster();
    ~FontRaster();
    // Opens the regular and bold font files; false with `error` naming the file that failed.
    bool Init(const std::string& regularPath, const std::string& boldPath, std::string& error);
    // Renders `text` at `px` (bold falls back to regular), grown by an outline of `outline` px;
    // false for nothing to draw.
    bool Render(const std::string& text, int px, bool bold, int outline, TextImage& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
