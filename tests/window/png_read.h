// tests/window/png_read.h — reads the PNG files the window front end writes (8-bit RGBA,
// filter 0, stored deflate blocks), for checking screenshots.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kbtest {

// ReadPng walks a file's chunks, takes the size from IHDR, joins the IDAT payloads into one zlib
// stream, unwraps its stored blocks and strips the filter bytes, leaving tightly packed RGBA rows
// in Image. Tests then sample pixels through At, which relies on that layout.
struct Rgb {
    int r, g, b;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
    // Drops alpha and does no bounds check, so x and y must lie inside the image. At width 540,
    // (290, 480) starts at byte (480 * 540 + 290) * 4 = 1037960.
    Rgb At(int x, int y) const {
        const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

inline bool ReadPng(const std::string& path, Image& img, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 8 || d[1] != 'P') {
        error = "not a PNG: " + path;
        return false;
    }
    auto be32 = [&](std::size_t i) {
        return (std::uint32_t(d[i]) << 24) | (std::uint32_t(d[i + 1]) << 16) | (std::uint32_t(d[i + 2]) << 8) | d[i + 3];
    };
    std::vector<std::uint8_t> z;
    // A chunk is length, type, payload and CRC, so 12 bytes surround the payload: a 13-byte IHDR
    // at 8 puts the next chunk at 33.
    for (std::size_t i = 8; i + 8 <= d.size();) {
        std::uint32_t len = be32(i);
        std::string type(d.begin() + static_cast<std::ptrdiff_t>(i + 4), d.begin() + static_cast<std::ptrdiff_t>(i + 8));
        if (i + 12 + len > d.size()) break;
        if (type == "IHDR") {
            img.width = static_cast<int>(be32(i + 8));
            img.height = static_cast<int>(be32(i + 12));
        } else if (type == "IDAT") {
            // A deflate block may straddle IDAT chunks, so they are joined before any is parsed.
            z.insert(z.end(), d.begin() + static_cast<std::ptrdiff_t>(i + 8), d.begin() + static_cast<std::ptrdiff_t>(i + 8 + len));
        }
        i += 12 + len;
    }
    std::vector<std::uint8_t> raw;
    // Starts past the two-byte zlib header. Each stored block has five header bytes: flags,
    // little-endian length and its complement.
    for (std::size_t p = 2; p + 5 <= z.size();) {
        bool last = z[p] & 1;
        if ((z[p] >> 1) != 0) {
            error = "compressed deflate blocks are not supported";
            return false;
        }
        std::size_t n = z[p + 1] | (z[p + 2] << 8);
        raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p + 5), z.begin() + static_cast<std::ptrdiff_t>(p + 5 + n));
        p += 5 + n;
        if (last) break;
    }
    // One filter byte leads each row: width 540 gives 2161 bytes, so row 1's pixels start at 2162.
    std::size_t row = static_cast<std::size_t>(img.width) * 4 + 1;
    if (raw.size() < row * static_cast<std::size_t>(img.height)) {
        error = "truncated image data";
        return false;
    }
    img.rgba.clear();
    for (int y = 0; y < img.height; ++y)
        img.rgba.insert(img.rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * row + 1),
                        raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    return true;
}

}  // namespace kbtest
