/*
 * Builds a whole PNG in memory from RGBA bytes and hands it to the file service in one write.
 * Pixels pass through three layers: rows that each start with a filter byte, a zlib stream of
 * stored blocks closed by an Adler-32 sum, and chunks closed by a CRC. Put32 writes high byte
 * first, as PNG and the zlib trailer want; the stored blocks' 16-bit lengths go low byte first.
 */
#include "engine/platform/sdl/png.h"

#include <array>
#include <exception>

#include "engine/services/files.h"

namespace engine::sdl {

namespace {
// Returns the running register without the final inversion; Chunk applies that, so a sum can be
// continued by passing the result back as `crc`.
std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
    static std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}
// The length counts only `data`, while the CRC covers the four type letters and the data. That is
// why both are joined in `body` first.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
}  // namespace

bool WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgba, std::string& error) {
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<std::size_t>(w) * h * 4) {
        error = "bad image size";
        return false;
    }
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(h) * (w * 4 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // filter: none
        const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        raw.insert(raw.end(), row, row + w * 4);
    }
    // zlib stream of stored blocks.
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t pos = 0;
    std::uint32_t a = 1, b = 0;
    // Adler-32 covers the rows with their filter bytes, not the block headers. Reducing at each
    // step keeps both sums below 65521, so they fit in 16 bits each.
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    while (pos < raw.size() || raw.empty()) {
        // A stored block holds at most 65535 bytes. A 100 x 200 image gives 200 * 401 = 80200 raw
        // bytes, so one block of 65535 and a last one of 14665.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, as the deflate format requires.
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if (last) break;
    }
    Put32(z, (b << 16) | a);

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(w));
    Put32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    // Written beside and renamed into place: a full disk leaves no half image behind.
    try {
        WriteFileAtomically(path, std::string(out.begin(), out.end()));
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace engine::sdl
