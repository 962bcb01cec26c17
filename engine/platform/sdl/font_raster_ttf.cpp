// The window build's text: SDL2_ttf renders the line (with its own outline stroke).
#include "engine/platform/sdl/font_raster.h"

#include <SDL2/SDL_ttf.h>

#include <cstring>
#include <map>

namespace engine::sdl {

// Fonts are opened on first use, one per pixel size and weight, and stay open until this object is
// destroyed.
struct FontRaster::Impl {
    std::string regular, bold;
    std::map<int, TTF_Font*> fonts;  // key: px * 2 + bold

    ~Impl() {
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
    }
    TTF_Font* Font(int px, bool b) {
        // Size and weight share one integer without clashes: 24 regular is 48, 24 bold is 49.
        int key = px * 2 + (b ? 1 : 0);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont((b ? bold : regular).c_str(), px);
        // Bold falls back to the regular file. If that fails too, the null is stored as well, so
        // the same size is not opened again on every call.
        if (!f) f = TTF_OpenFont(regular.c_str(), px);
        fonts[key] = f;
        return f;
    }
};

FontRaster::FontRaster() : impl_(std::make_unique<Impl>()) {}
FontRaster::~FontRaster() = default;

bool FontRaster::Init(const std::string& regular, const std::string& bold, std::string& error) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error = std::string("TTF_Init: ") + TTF_GetError();
        return false;
    }
    impl_->regular = regular;
    impl_->bold = bold;
    // Only the regular file is probed, at an arbitrary size, because Font can do without the bold
    // one.
    TTF_Font* probe = TTF_OpenFont(regular.c_str(), 20);
    if (!probe) {
        error = "cannot open font " + regular + ": " + TTF_GetError();
        return false;
    }
    TTF_CloseFont(probe);
    return true;
}

bool FontRaster::Render(const std::string& text, int px, bool bold, int outline, TextImage& out) {
    TTF_Font* font = impl_->Font(px, bold);
    if (!font) return false;
    // The outline is a setting of the cached font, not of one call, so it is put back to 0 after
    // rendering.
    TTF_SetFontOutline(font, outline);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    TTF_SetFontOutline(font, 0);
    if (!s) return false;
    // On a little-endian machine this format lies in memory as R, G, B, A, the byte order of
    // TextImage.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    // Rows are copied one by one because a surface's pitch may be larger than width * 4, while the
    // output is tightly packed.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4, src + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(out.width) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace engine::sdl
