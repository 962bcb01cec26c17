/*
 * Reads font files into memory and draws a line of text with stb_truetype as a white image whose
 * alpha is the glyph coverage. Init must succeed before Render, which works from the faces it
 * loaded. Render decodes the bytes to code points, walks a pen over them to size the image,
 * rasterises each glyph into one coverage buffer, spreads that for an outline and finally expands
 * it to RGBA. Nothing is kept between Render calls but the faces.
 */
#include "engine/platform/sdl/font_raster.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine::sdl {

namespace {

// The stb font info points into `data` rather than copying it, so the bytes must stay in place,
// unchanged, as long as `info` is used.
struct Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;

    bool Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok = !data.empty() && stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) != 0;
        return ok;
    }
};

// Decodes UTF-8; a malformed byte reads as U+FFFD.
std::vector<int> CodePoints(const std::string& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an impossible lead. A bad or cut-off sequence skips one byte only, so decoding resumes
        // at the next.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: for C3 A9, C3 & 1F is 3, then (3 << 6) | 29 gives
        // E9.
        int cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

}  // namespace

struct FontRaster::Impl {
    Face regular, bold;
};

FontRaster::FontRaster() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can delete Impl only where the type is complete.
FontRaster::~FontRaster() = default;

bool FontRaster::Init(const std::string& regularPath, const std::string& boldPath, std::string& error) {
    if (!impl_->regular.Load(regularPath)) {
        error = "cannot open font " + regularPath;
        return false;
    }
    impl_->bold.Load(boldPath);  // optional: bold falls back to regular
    return true;
}

bool FontRaster::Render(const std::string& text, int px, bool bold, int outline, TextImage& out) {
    const Face& face = bold && impl_->bold.ok ? impl_->bold : impl_->regular;
    const stbtt_fontinfo* f = &face.info;
    float scale = stbtt_ScaleForMappingEmToPixels(f, static_cast<float>(px));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(f, &ascent, &descent, &gap);
    int baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
    // The font's descent is negative below the baseline, hence the sign change.
    int height = baseline + static_cast<int>(std::ceil(static_cast<float>(-descent) * scale));
    std::vector<int> cps = CodePoints(text);
    if (cps.empty() || height <= 0) return false;

    // Pen positions first, to size the image.
    std::vector<float> pen(cps.size());
    float x = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        pen[i] = x;
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(f, cps[i], &advance, &lsb);
        x += static_cast<float>(advance) * scale;
        if (i + 1 < cps.size()) x += static_cast<float>(stbtt_GetCodepointKernAdvance(f, cps[i], cps[i + 1])) * scale;
    }
    int width = std::max(1, static_cast<int>(std::ceil(x)));
    std::vector<unsigned char> cover(static_cast<std::size_t>(width) * height, 0);
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // The pen's fraction goes into the rasteriser and its whole part into the position: a pen
        // at 10.3 draws with shift 0.3 from column 10.
        float shift = pen[i] - std::floor(pen[i]);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(f, cps[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        // A space has no bitmap; its advance is already in the pen positions.
        if (gw <= 0 || gh <= 0) continue;
        glyph.assign(static_cast<std::size_t>(gw) * gh, 0);
        stbtt_MakeCodepointBitmapSubpixel(f, glyph.data(), gw, gh, gw, scale, scale, shift, 0, cps[i]);
        int ox = static_cast<int>(std::floor(pen[i])) + x0, oy = baseline + y0;
        for (int gy = 0; gy < gh; ++gy) {
            int yy = oy + gy;
            if (yy < 0 || yy >= height) continue;
            for (int gx = 0; gx < gw; ++gx) {
                int xx = ox + gx;
                if (xx < 0 || xx >= width) continue;
                unsigned char& d = cover[static_cast<std::size_t>(yy) * width + xx];
                // The maximum lets overlapping glyph boxes share pixels without one erasing the
                // other.
                d = std::max(d, glyph[static_cast<std::size_t>(gy) * gw + gx]);
            }
        }
    }

    // The outline: every pixel takes the strongest coverage within `outline` pixels.
    int o = std::max(0, outline);
    out.width = width + 2 * o;
    out.height = height + 2 * o;
    std::vector<unsigned char> grown(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < height; ++y)
        for (int xx = 0; xx < width; ++xx)
            grown[static_cast<std::size_t>(y + o) * out.width + xx + o] = cover[static_cast<std::size_t>(y) * width + xx];
    if (o > 0) {
        // Reads from a copy, since pixels already grown would otherwise spread again.
        std::vector<unsigned char> src = grown;
        for (int y = 0; y < out.height; ++y)
            for (int xx = 0; xx < out.width; ++xx) {
                unsigned char best = 0;
                for (int dy = -o; dy <= o; ++dy) {
                    int sy = y + dy;
                    if (sy < 0 || sy >= out.height) continue;
                    for (int dx = -o; dx <= o; ++dx) {
                        int sx = xx + dx;
                        // With o = 2, offset (1, 1) counts, as 2 <= 4, but (2, 1) does not, as 5 >
                        // 4.
                        if (sx < 0 || sx >= out.width || dx * dx + dy * dy > o * o) continue;
                        best = std::max(best, src[static_cast<std::size_t>(sy) * out.width + sx]);
                    }
                }
                grown[static_cast<std::size_t>(y) * out.width + xx] = best;
            }
    }
    // Empty pixels are white too, so linear filtering brings no dark fringe to the edges.
    out.rgba.assign(grown.size() * 4, 255);
    for (std::size_t i = 0; i < grown.size(); ++i) out.rgba[i * 4 + 3] = grown[i];
    return true;
}

}  // namespace engine::sdl
