#include "engine/platform/sdl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/sdl/font_raster.h"
#include "engine/platform/sdl/gl_api.h"
#include "engine/render/renderer.h"
#include "engine/render/part_join.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui.h"

namespace engine::sdl {

namespace {

// ---- shaders -----------------------------------------------------------------------------

// One box per instance: its model matrix, colour, world size, edge width, the faces it shares
// with other boxes of its mesh (bit 2 * axis for the + face, 2 * axis + 1 for the - face), its
// edges at the shape's inner corners (CreaseBit), the strength of its outline, and half its own
// size with the arrow markers' axes on it come per instance.
//
// Faded boxes are all drawn in one call, far to near, from a cube of two copies: the first
// (aPass 0) keeps only the faces turned away from the camera, the second only those turned
// towards it, so each box shows its far faces, then its near faces with its markers' glyphs on
// them, before the next box, as if each were drawn on its own.
const char* kBoxVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iSizeEdge;
layout(location = 8) in float iJoined;
layout(location = 9) in float iCreases;
layout(location = 10) in float iOutline;
layout(location = 11) in float aPass;   // faded boxes: which copy of the cube (0 far faces, 1 near faces)
layout(location = 12) in vec4 iGlyph;   // half the box's own size, and its markers' axes (bits)
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform int uFaded;     // 1 while drawing the faded boxes from the two-copy cube
uniform vec3 uCamPos;
out vec2 vFace;          // the position on the face, along its two in-face axes u and v (-0.5..0.5)
flat out vec2 vFaceSize; // the face's world size along u and v
flat out vec4 vJoined;   // 1 where the face's edge (u+, u-, v+, v-) lies along a face shared with another box
flat out vec4 vCreased;  // 1 where that edge is an inner corner of the shape (an edge all the same)
flat out vec4 vBase;     // the face's lit colour
flat out float vEdge;    // edge width, world units
flat out float vOutline; // the outline's strength, 0..1
flat out vec3 vHalf;     // half the box's own size
flat out float vGlyphs;  // the axes (bits) whose marker glyphs lie on this face, 0 for none
flat out float vAxis;    // the face's axis
float Bit(int bits, int i) { return float((bits >> i) & 1); }
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    int joined = int(iJoined + 0.5);
    int creases = int(iCreases + 0.5);
    // Which face this corner belongs to (the cube has one normal per face).
    vec3 an = abs(aNormal);
    int axis = an.x >= an.y && an.x >= an.z ? 0 : (an.y >= an.z ? 1 : 2);
    int face = axis * 2 + (aNormal[axis] > 0.0 ? 0 : 1);
    // A face shared with another box of the same mesh is inside the shape: its corners all go
    // to one point outside the view, so it makes no fragments (the fragment shader never has to
    // discard, which would cost the early depth test).
    if (Bit(joined, face) > 0.5) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        return;
    }
    // A faded box's face in the copy that does not draw it goes the same way. Whether it faces
    // the camera is decided at its centre, so all its corners agree.
    bool facing = false;
    if (uFaded == 1) {
        vec3 centre = (model * vec4(aNormal * 0.5, 1.0)).xyz;
        facing = dot(mat3(model) * aNormal, uCamPos - centre) > 0.0;
        if (facing != (aPass > 0.5)) {
            gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
            return;
        }
    }
    vHalf = iGlyph.xyz;
    vGlyphs = facing ? iGlyph.w : 0.0;
    vAxis = float(axis);
    // Everything but the distance to the face's edges is the same over the whole face, so it is
    // worked out here once per corner rather than per pixel.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    vFace = vec2(aPos[u], aPos[v]);
    vFaceSize = vec2(iSizeEdge[u], iSizeEdge[v]);
    vJoined = vec4(Bit(joined, u * 2), Bit(joined, u * 2 + 1), Bit(joined, v * 2), Bit(joined, v * 2 + 1));
    vCreased = vec4(Bit(creases, face * 4), Bit(creases, face * 4 + 1), Bit(creases, face * 4 + 2), Bit(creases, face * 4 + 3));
    vec3 n = normalize(mat3(model) * aNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vBase = vec4(iColor.rgb * (0.50 + 0.55 * diffuse), iColor.a);
    vEdge = iSizeEdge.w;
    vOutline = iOutline;
    gl_Position = uViewProj * model * vec4(aPos, 1.0);
}
)";

const char* kBoxFs = R"(#version 330 core
precision mediump float;
in vec2 vFace;
flat in vec2 vFaceSize;
flat in vec4 vJoined;
flat in vec4 vCreased;
flat in vec4 vBase;
flat in float vEdge;
flat in float vOutline;
flat in vec3 vHalf;
flat in float vGlyphs;
flat in float vAxis;
uniform float uGlyphAlpha;
out vec4 fragColor;
const vec3 kOutline = vec3(0.07, 0.08, 0.12);
// Whether the double-headed arrow along `a` (across `c`) covers the face point `q` (the box's
// own units from the face's centre): the arrow glyph's shape and size, as drawn on its own.
bool Glyph(vec2 q, float halfA, float halfC) {
    float along = min(halfA * 0.7, 0.45);
    float width = min(halfC * 0.45, along * 0.5);
    vec2 p = vec2(q.x / along, q.y / width);
    float ax = abs(p.x);
    bool shaft = ax < 0.62 && abs(p.y) < 0.16;
    bool head = ax >= 0.50 && ax < 1.0 && abs(p.y) < (1.0 - ax) * 1.6;
    return shaft || head;
}
void main() {
    // Distance to the nearest edge of the face along u and along v, in world units. An edge
    // along a shared face is not an edge of the shape (it counts as far away), unless it is an
    // inner corner of the shape (an ell's).
    vec2 d = (vec2(1.0) - abs(vFace) * 2.0) * vFaceSize * 0.5;
    vec2 minus = step(0.0, -vFace);  // 0 towards the + edge, 1 towards the - edge
    vec2 joined = mix(vJoined.xz, vJoined.yw, minus);
    vec2 creased = mix(vCreased.xz, vCreased.yw, minus);
    vec2 open = mix(d, vec2(1e4), joined);
    vec2 crease = mix(vec2(1e4), d, creased);
    float nearest = min(min(open.x, open.y), min(crease.x, crease.y));
    float edge = 1.0 - smoothstep(vEdge * 0.55, vEdge, nearest);
    vec3 rgb = vBase.rgb * (1.0 - 0.38 * edge);
    // The outline: a dark line along the same edges, a third of the edge band wide but never
    // under about a pixel and a half, its own edge smoothed over a pixel.
    float pixel = max(fwidth(nearest), 1e-4);
    float line = max(vEdge * 0.34, pixel * 1.5);
    float rim = vOutline * (1.0 - smoothstep(line - pixel, line, nearest));
    fragColor = vec4(mix(rgb, kOutline, rim), vBase.a);
    if (vGlyphs > 0.5) {
        // A marker's white glyph over this face: the one colour that, blended once, gives what
        // the face and then the glyph blended over it would.
        int glyphs = int(vGlyphs + 0.5);
        int n = int(vAxis + 0.5);
        int u = (n + 1) % 3, v = (n + 2) % 3;
        vec2 q = vFace * vec2(vHalf[u], vHalf[v]) * 2.0;
        bool on = (((glyphs >> u) & 1) == 1 && Glyph(q, vHalf[u], vHalf[v])) ||
                  (((glyphs >> v) & 1) == 1 && Glyph(q.yx, vHalf[v], vHalf[u]));
        if (on) {
            float a = fragColor.a;
            float alpha = 1.0 - (1.0 - uGlyphAlpha) * (1.0 - a);
            fragColor = vec4((uGlyphAlpha + (1.0 - uGlyphAlpha) * a * fragColor.rgb) / alpha, alpha);
        }
    }
}
)";

// The heads start at 0.50, where their half height is 0.8, and narrow to a point at 1. The shaft
// runs on to 0.62, so it overlaps the heads and leaves no gap. Pixels outside both are discarded,
// so the quad itself never shows.
const char* kArrowFs = R"(#version 330 core
precision mediump float;
uniform vec4 uColor;
in vec2 vUV;
out vec4 fragColor;
void main() {
    // A double-headed arrow along u in [-1, 1].
    vec2 p = vUV * 2.0 - 1.0;
    float ax = abs(p.x);
    bool shaft = ax < 0.62 && abs(p.y) < 0.16;
    bool head = ax >= 0.50 && ax < 1.0 && abs(p.y) < (1.0 - ax) * 1.6;
    if (!(shaft || head)) discard;
    fragColor = uColor;
}
)";

// Places a pixel rectangle in clip space: on a screen 960 wide, x = 480 gives 480 / 960 * 2 - 1 =
// 0. vUV.y is 0 at the bottom, which is why the textured path of kUiFs flips it.
const char* kQuadVs = R"(#version 330 core
layout(location = 0) in vec2 aUV;
uniform vec4 uRect;     // x, y, width, height in pixels (origin bottom left)
uniform vec2 uScreen;
out vec2 vUV;
void main() {
    vUV = aUV;
    vec2 p = uRect.xy + aUV * uRect.zw;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Arrow glyph quads, batched: world position and glyph coordinates per vertex.
const char* kArrowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
uniform mat4 uViewProj;
out vec2 vUV;
void main() {
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The background: a vertical gradient from vertex colours, cheap per pixel.
const char* kBackVs = R"(#version 330 core
layout(location = 0) in vec2 aUV;
uniform vec4 uBottom;
uniform vec4 uTop;
out vec4 vColor;
void main() {
    vColor = mix(uBottom, uTop, aUV.y);
    // On the far plane: drawn after the opaque boxes, it fills only the pixels they left.
    gl_Position = vec4(aUV * 2.0 - 1.0, 1.0, 1.0);
}
)";
const char* kBackFs = R"(#version 330 core
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* kUiFs = R"(#version 330 core
precision mediump float;
uniform vec4 uColor;
uniform vec4 uTopColor;
uniform int uGradient;
uniform vec2 uSize;       // pixels
uniform float uRadius;    // pixels
uniform int uIcon;        // 0 none, 1 coin, 2 hand press, 3 hand rest, 4 sound on, 5 sound off,
                          // 6 vibration on, 7 vibration off, 8 close, 9 shadow, 10 star,
                          // 11 music on, 12 music off
uniform int uTextured;
uniform sampler2D uTex;
in vec2 vUV;
out vec4 fragColor;

float box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float circle(vec2 p, float r) { return length(p) - r; }
float seg(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h);
}
// A five-pointed star of outer radius r, its inner corners at rf times it.
float star5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    vec4 col = uColor;
    if (uGradient == 1) col = mix(uColor, uTopColor, vUV.y);
    if (uTextured == 1) {
        vec4 t = texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
        fragColor = vec4(col.rgb * t.rgb, col.a * t.a);
        return;
    }
    vec2 p = (vUV - 0.5) * uSize;
    float s = min(uSize.x, uSize.y);
    float aa = 1.0;
    float d;
    if (uIcon == 9) {
        // A soft shadow: the quad is the shape grown by the blur width uRadius on every side;
        // it is darkest under the shape and fades out over the blur width.
        d = box(p, uSize * 0.5 - vec2(uRadius), uRadius);
        float a = 1.0 - smoothstep(-uRadius, uRadius, d);
        fragColor = vec4(0.05, 0.08, 0.16, 0.30 * a * a * col.a);
        return;
    }
    if (uIcon == 0) {
        d = box(p, uSize * 0.5, min(uRadius, s * 0.5));
    } else if (uIcon == 1) {
        float outer = circle(p, s * 0.48);
        float inner = abs(circle(p, s * 0.32)) - s * 0.035;
        d = outer;
        float ring = 1.0 - smoothstep(-aa, aa, inner);
        col.rgb = mix(col.rgb, col.rgb * 0.72, ring);
    } else if (uIcon == 2 || uIcon == 3) {
        // A hand: palm and a raised finger; pressing draws a ring at the fingertip.
        float palm = box(p - vec2(0.0, -s * 0.15), vec2(s * 0.22, s * 0.2), s * 0.08);
        float finger = seg(p, vec2(-s * 0.05, -s * 0.05), vec2(-s * 0.05, s * 0.36)) - s * 0.07;
        d = min(palm, finger);
        if (uIcon == 2) d = min(d, abs(circle(p - vec2(-s * 0.05, s * 0.38), s * 0.12)) - s * 0.025);
        // A dark outline around the hand, so it shows on light blocks and the pale sky alike.
        col.rgb = mix(col.rgb, vec3(0.10, 0.13, 0.22), smoothstep(-aa, aa, d));
        d -= s * 0.05;
    } else if (uIcon == 4 || uIcon == 5) {
        float body = box(p - vec2(-s * 0.16, 0.0), vec2(s * 0.1, s * 0.12), s * 0.02);
        float cone = max(abs(p.y) - (s * 0.1 + (p.x + s * 0.1) * 0.9), max(-(p.x + s * 0.1), p.x - s * 0.08));
        d = min(body, cone);
        if (uIcon == 4) {
            float w1 = abs(circle(p - vec2(s * 0.05, 0.0), s * 0.2)) - s * 0.025;
            w1 = max(w1, -(p.x - s * 0.14));
            d = min(d, w1);
        } else {
            d = min(d, seg(p, vec2(s * 0.16, -s * 0.12), vec2(s * 0.36, s * 0.12)) - s * 0.03);
            d = min(d, seg(p, vec2(s * 0.16, s * 0.12), vec2(s * 0.36, -s * 0.12)) - s * 0.03);
        }
    } else if (uIcon == 6 || uIcon == 7) {
        d = abs(box(p, vec2(s * 0.14, s * 0.26), s * 0.05)) - s * 0.03;
        if (uIcon == 6) {
            d = min(d, seg(p, vec2(-s * 0.28, -s * 0.12), vec2(-s * 0.28, s * 0.12)) - s * 0.025);
            d = min(d, seg(p, vec2(s * 0.28, -s * 0.12), vec2(s * 0.28, s * 0.12)) - s * 0.025);
        } else {
            d = min(d, seg(p, vec2(-s * 0.32, -s * 0.32), vec2(s * 0.32, s * 0.32)) - s * 0.03);
        }
    } else if (uIcon == 10) {
        d = star5(p - vec2(0.0, -s * 0.03), s * 0.48, 0.45);
    } else if (uIcon == 11 || uIcon == 12) {
        // A quaver: a round head, its stem and a flag; crossed out when off.
        d = circle(p - vec2(-s * 0.1, -s * 0.18), s * 0.12);
        d = min(d, seg(p, vec2(s * 0.01, -s * 0.18), vec2(s * 0.01, s * 0.28)) - s * 0.03);
        d = min(d, seg(p, vec2(s * 0.01, s * 0.28), vec2(s * 0.2, s * 0.1)) - s * 0.03);
        if (uIcon == 12) d = min(d, seg(p, vec2(-s * 0.32, -s * 0.32), vec2(s * 0.32, s * 0.32)) - s * 0.03);
    } else {
        d = min(seg(p, vec2(-s * 0.2, -s * 0.2), vec2(s * 0.2, s * 0.2)), seg(p, vec2(-s * 0.2, s * 0.2), vec2(s * 0.2, -s * 0.2))) - s * 0.05;
        float bg = circle(p, s * 0.48);
        if (d > 0.0) { col = vec4(0.08, 0.10, 0.18, 0.55 * col.a); d = bg; }
    }
    float a = 1.0 - smoothstep(-aa, aa, d);
    if (a <= 0.0) discard;
    fragColor = vec4(col.rgb, col.a * a);
}
)";

// Returns 0 with error set when compilation fails; GL never uses 0 as a shader's name, so callers
// can test the result directly.
GLuint Compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    std::string text = GlslForContext(src);
    // The pointer refers to text, which has to live until glShaderSource has copied it.
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles and links a pair of shaders. On failure it deletes what it made, returns 0 and leaves
// the GL log in error.
GLuint Program(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion, so the linked program keeps working and the
    // shaders go when it does.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

int IconOf(const std::string& sprite) {
    static const std::map<std::string, int> icons = {{"coin", 1},      {"hand_press", 2},   {"hand_rest", 3},     {"sound_on", 4},
                                                     {"sound_off", 5}, {"vibration_on", 6}, {"vibration_off", 7}, {"close", 8},
                                                     {"star", 10},     {"music_on", 11},    {"music_off", 12}};
    auto it = icons.find(sprite);
    return it == icons.end() ? 0 : it->second;
}

// The arrow markers' glyphs: white at this opacity, on opaque and faded bodies alike.
constexpr float kGlyphAlpha = 0.92f;

struct DrawBox {
    Matrix4x4 model;
    Vector3 size;
    Color color;
    float edge;
    float depth;                       // view depth of the centre, for sorting
    const Transform* owner = nullptr;  // the renderer's transform and which of its parts this is
    std::size_t part = 0;
    std::uint32_t joined = 0;   // faces shared with other boxes of the mesh (FaceBit)
    std::uint32_t creases = 0;  // edges at the shape's inner corners (CreaseBit)
    float outline = 0;          // the outline's strength (MeshRenderer::outline)
    Vector3 half;               // half the part's own size (before the renderer's scale)
    std::uint32_t glyphs = 0;   // axes (bit per axis) whose marker glyphs the box's shader draws
};

// `s` without its rich-text tags, written into `out` (whose room is reused frame after frame).
void StripTags(const std::string& s, bool& bold, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            // A '<' that is never closed is ordinary text and is kept.
            auto end = s.find('>', i);
            if (end != std::string::npos) {
                const std::string_view tag = std::string_view(s).substr(i + 1, end - i - 1);
                // One bold tag makes the whole string bold, and the closing tag does not switch it
                // off: "a<b>c</b>" gives "ac" with bold true.
                if (tag == "b") bold = true;
                // Colour and size tags match by prefix, so "<size=20>" goes too; their values are
                // dropped, not applied. Any other tag stays visible in the text.
                if (tag == "b" || tag == "/b" || tag.rfind("color", 0) == 0 || tag == "/color" || tag.rfind("size", 0) == 0 ||
                    tag == "/size" || tag == "i" || tag == "/i") {
                    // The loop's own increment then steps past the '>'.
                    i = end;
                    continue;
                }
            }
        }
        out += s[i];
    }
}

}  // namespace

// ---- text cache --------------------------------------------------------------------------

class TextCache {
public:
    bool Init(const std::string& regular, const std::string& bold, std::string& error) { return raster_.Init(regular, bold, error); }
    ~TextCache() {
        for (auto& [k, e] : entries_) glDeleteTextures(1, &e.tex);
    }
    struct Entry {
        GLuint tex = 0;
        int w = 0, h = 0;
        std::int64_t used = 0;
    };
    const Entry* Get(std::string_view text, int px, bool bold, int outline, std::int64_t frame) {
        if (text.empty() || px <= 0) return nullptr;
        // Looked up by a view of the text: a label drawn again builds no key.
        auto it = entries_.find(KeyView{text, px, bold, outline});
        if (it != entries_.end()) {
            it->second.used = frame;
            return &it->second;
        }
        const std::string owned(text);
        TextImage image;
        if (!raster_.Render(owned, px, bold, outline, image) || image.width <= 0 || image.height <= 0) return nullptr;
        Entry e;
        e.w = image.width;
        e.h = image.height;
        e.used = frame;
        glGenTextures(1, &e.tex);
        glBindTexture(GL_TEXTURE_2D, e.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, e.w, e.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return &entries_.emplace(Key{owned, px, bold, outline}, e).first->second;
    }
    // Frees textures not used for a while (a count-up makes many short-lived labels).
    void Trim(std::int64_t frame) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (frame - it->second.used > 120) {
                glDeleteTextures(1, &it->second.tex);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    FontRaster raster_;
    struct Key {
        std::string text;
        int px;
        bool bold;
        int outline;
    };
    // The same fields as Key, but borrowing the text; it must not outlive the string it views.
    struct KeyView {
        std::string_view text;
        int px;
        bool bold;
        int outline;
    };
    // is_transparent lets find take a KeyView without building a Key. Both types are compared
    // field by field in the same way, which the lookup depends on, and the cheap numbers are
    // compared before the text.
    struct KeyOrder {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return std::tie(a.px, a.bold, a.outline) < std::tie(b.px, b.bold, b.outline) ||
                   (std::tie(a.px, a.bold, a.outline) == std::tie(b.px, b.bold, b.outline) &&
                    std::string_view(a.text) < std::string_view(b.text));
        }
    };
    std::map<Key, Entry, KeyOrder> entries_;
};

// ---- renderer state and drawing helpers ---------------------------------------------------

struct GlRenderer::Impl {
    GLuint boxProgram = 0, arrowProgram = 0, uiProgram = 0, backProgram = 0;
    GLuint cubeVao = 0, cubeVbo = 0, instanceVbo = 0, quadVao = 0, quadVbo = 0, arrowVao = 0, arrowVbo = 0;
    GLuint fadedVao = 0, fadedVbo = 0;  // the two-copy cube of the faded boxes (see kBoxVs)
    struct {
        GLint rect, screen, color, top, gradient, size, radius, icon, textured, tex;
    } ui{};
    GLint boxViewProj = -1, boxLight = -1, boxFaded = -1, boxCamPos = -1, boxGlyphAlpha = -1;
    GLint arrowViewProj = -1, arrowColor = -1, backBottom = -1, backTop = -1;
    TextCache text;
    std::vector<DrawBox> opaque, transparent;
    std::vector<float> instances, arrowVerts;
    // DrawText's scratch: the text without its tags and its lines (kept: no allocation per label).
    std::string stripped;
    std::vector<std::string_view> lines;
    std::vector<JoinedPart> joined;  // the current mesh's boxes, joined (kept to reuse its storage)
    // A marker's glyph on one face of its body; the frame's list (its storage kept).
    struct ArrowDraw {
        Vector3 center, along, across;
        const Transform* body = nullptr;  // the body the marker sits on, and its part
        std::size_t part = 0;
        std::size_t faded = static_cast<std::size_t>(-1);  // that part's faded box, if any
        std::size_t order = 0;                             // made as the order-th glyph of the frame
        int axis = -1;                                     // the marker's axis in its body's frame (-1: not along one)
        bool inShader = false;                             // drawn by its faded box's shader, not as a quad
    };
    std::vector<ArrowDraw> arrows;
    // The faded boxes by body and part, sorted (the frame's list, its storage kept).
    struct FadedBox {
        const Transform* owner;
        std::size_t part, index;
        bool operator<(const FadedBox& o) const {
            return std::less<const Transform*>()(owner, o.owner) || (owner == o.owner && part < o.part);
        }
    };
    std::vector<FadedBox> fadedBox;
    std::vector<Graphic*> drawList;  // the UI elements in draw order (its storage kept)

    void DrawQuad(float x, float y, float w, float h, Color c, int width, int height, int icon = 0, float radius = 0, bool gradient = false,
                  Color top = {}, GLuint tex = 0) {
        glUseProgram(uiProgram);
        glUniform4f(ui.rect, x, y, w, h);
        glUniform2f(ui.screen, static_cast<float>(width), static_cast<float>(height));
        glUniform4f(ui.color, c.r, c.g, c.b, c.a);
        glUniform4f(ui.top, top.r, top.g, top.b, top.a);
        glUniform1i(ui.gradient, gradient ? 1 : 0);
        glUniform2f(ui.size, w, h);
        glUniform1f(ui.radius, radius);
        glUniform1i(ui.icon, icon);
        glUniform1i(ui.textured, tex ? 1 : 0);
        if (tex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex);
            glUniform1i(ui.tex, 0);
        }
        glBindVertexArray(quadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    // Draws `boxes` (in order) in one call, as instances of the unit cube, or of the two-copy
    // cube when `faded`.
    void DrawBoxes(const std::vector<DrawBox>& boxes, bool faded) {
        if (boxes.empty()) return;
        instances.clear();
        for (const DrawBox& b : boxes) {
            instances.insert(instances.end(), b.model.m, b.model.m + 16);
            instances.insert(instances.end(), {b.color.r, b.color.g, b.color.b, b.color.a, b.size.x, b.size.y, b.size.z, b.edge,
                                               static_cast<float>(b.joined), static_cast<float>(b.creases), b.outline, b.half.x, b.half.y,
                                               b.half.z, static_cast<float>(b.glyphs)});
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(), GL_STREAM_DRAW);
        glUniform1i(boxFaded, faded ? 1 : 0);
        glBindVertexArray(faded ? fadedVao : cubeVao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, faded ? 72 : 36, static_cast<GLsizei>(boxes.size()));
    }

    void DrawText(const std::string& raw, int px, bool bold, bool outline, Color c, Color outlineColor, const Rect& r, TextAnchor align,
                  int width, int height, std::int64_t frame) {
        bool b = bold;
        StripTags(raw, b, stripped);
        if (stripped.empty()) return;
        // One line per line break, as views into the stripped text.
        const std::string_view s = stripped;
        lines.clear();
        for (std::size_t start = 0;;) {
            auto nl = s.find('\n', start);
            lines.push_back(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        int o = outline ? std::max(1, px / 16) : 0;
        float lineH = static_cast<float>(px) * 1.2f;
        float total = lineH * static_cast<float>(lines.size());
        int row = static_cast<int>(align) / 3, col = static_cast<int>(align) % 3;
        float top = row == 0 ? r.y + r.height : (row == 1 ? r.y + r.height * 0.5f + total * 0.5f : r.y + total);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TextCache::Entry* e = text.Get(lines[i], px, b, 0, frame);
            if (!e) continue;
            float w = static_cast<float>(e->w), h = static_cast<float>(e->h);
            float x = col == 0 ? r.x : (col == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w);
            float y = top - lineH * static_cast<float>(i + 1) + (lineH - h) * 0.5f;
            if (o > 0) {
                if (const TextCache::Entry* oe = text.Get(lines[i], px, b, o, frame)) {
                    Color oc = outlineColor;
                    oc.a *= c.a;
                    DrawQuad(x - static_cast<float>(o), y - static_cast<float>(o), static_cast<float>(oe->w), static_cast<float>(oe->h), oc,
                             width, height, 0, 0, false, {}, oe->tex);
                }
            }
            DrawQuad(x, y, w, h, c, width, height, 0, 0, false, {}, e->tex);
        }
    }

    // ---- the frame's passes, in the order Draw runs them ----
    // Sets the viewport and blending for the frame and clears the depth buffer.
    void BeginFrame(int width, int height);
    // Fills the screen with the vertical gradient, opaque (no blending).
    void DrawBackground();
    // Draws the 3D scene seen by `cam`: opaque boxes, the background, glyphs, then faded boxes.
    void DrawScene(Scene& scene, Camera& cam, int width, int height);
    // Sorts every visible mesh renderer's boxes into `opaque` and `transparent`, and the arrow
    // markers' glyphs into `arrows`.
    void CollectBoxes(Scene& scene, const Matrix4x4& view, const Vector3& camPos);
    // Adds the glyphs of the arrow marker `t` on the faces of `parts` along its axis that face the camera.
    void CollectGlyphs(Transform& t, const std::vector<JoinedPart>& parts, const Vector3& camPos);
    // Draws the opaque boxes near to far, outer faces only, writing depth.
    void DrawOpaqueBoxes(const Matrix4x4& vp);
    // Sorts the faded boxes far to near, ties each glyph to the faded box it lies on and lays out
    // the glyphs' vertices; returns how many lie on opaque bodies (they come first).
    std::size_t PlaceGlyphs();
    // Uploads the glyphs and draws the first `onOpaque` of them in one batch.
    void DrawOpaqueGlyphs(const Matrix4x4& vp, std::size_t onOpaque);
    // Draws the faded boxes far to near in one call, each with its far faces, then its near
    // faces with its glyphs (see kBoxVs), then the glyphs from `firstGlyph` that lie on faded
    // boxes but are not drawn by them.
    void DrawFadedBoxes(std::size_t firstGlyph, const Vector3& camPos);
    // Draws `count` uploaded glyphs from `first`.
    void DrawGlyphs(std::size_t first, std::size_t count);
    // Draws the UI canvases' graphics in draw order.
    void DrawUi(EventSystem& events, int width, int height, std::int64_t frame);
    // Draws the immediate-mode GUI records (GUI pixels: origin top left).
    void DrawGuiRecords(const GuiSystem& gui, int width, int height, std::int64_t frame);
    // Haptic feedback on a desktop: a glow of strength `pulse` at the screen's edge; nothing below 0.01.
    void DrawPulse(float pulse, int width, int height);
};

// ---- the frame's passes ------------------------------------------------------------------

void GlRenderer::Impl::BeginFrame(int width, int height) {
    glViewport(0, 0, width, height);
    // The passes switch these on where they need them; the 2D drawing relies on both being off.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Every pixel gets the background or an opaque box, so only depth needs clearing.
    glClearDepth(1.0);
    // Clearing depth obeys the depth mask. This works because DrawScene turns depth writes back on
    // before it ends.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::Impl::DrawBackground() {
    // Blending stays off afterwards, so each caller turns it on again before drawing anything
    // translucent.
    glDisable(GL_BLEND);
    glUseProgram(backProgram);
    glUniform4f(backBottom, 0.64f, 0.72f, 0.82f, 1);
    glUniform4f(backTop, 0.93f, 0.95f, 0.98f, 1);
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void GlRenderer::Impl::DrawScene(Scene& scene, Camera& cam, int width, int height) {
    Matrix4x4 proj =
        Matrix4x4::Perspective(cam.fieldOfView, static_cast<float>(width) / std::max(1, height), cam.nearClipPlane, cam.farClipPlane);
    Matrix4x4 view = cam.worldToCameraMatrix();
    Matrix4x4 vp = proj * view;
    CollectBoxes(scene, view, cam.transform()->position());
    DrawOpaqueBoxes(vp);
    // The background goes under the opaque boxes already drawn: it fills what they left.
    DrawBackground();
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);  // glyphs lie on faces: test depth, never write it
    const std::size_t onOpaque = PlaceGlyphs();
    DrawOpaqueGlyphs(vp, onOpaque);
    DrawFadedBoxes(onOpaque, cam.transform()->position());
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void GlRenderer::Impl::CollectBoxes(Scene& scene, const Matrix4x4& view, const Vector3& camPos) {
    opaque.clear();
    transparent.clear();
    arrows.clear();
    static const std::vector<BoxPart> kUnitCube{BoxPart{}};
    for (Component* found : scene.Tracked(MeshRenderer::TrackedKind())) {
        auto* r = static_cast<MeshRenderer*>(found);
        if (!r->IsAlive() || !r->gameObject()->activeInHierarchy()) continue;
        if (!r->rendererEnabled() || !r->enabled()) continue;
        Transform* t = r->transform();
        Matrix4x4 world = t->localToWorldMatrix();
        Color c = r->material()->HasProperty("_BaseColor") ? r->material()->GetColor("_BaseColor") : r->material()->color();
        const std::vector<BoxPart>& boxes = r->parts.empty() ? kUnitCube : r->parts;
        // A mesh of several boxes is one seamless shape: shared faces are inside it.
        JoinParts(boxes, joined);
        if (r->mesh == MeshKind::Arrow) {
            CollectGlyphs(*t, joined, camPos);
            continue;
        }
        for (std::size_t pi = 0; pi < joined.size(); ++pi) {
            const BoxPart& p = joined[pi].part;
            Matrix4x4 model = world * Matrix4x4::TRS(p.offset, Quaternion::identity(), p.size);
            Vector3 ls = t->lossyScale();
            Vector3 size = Vector3::Scale(p.size, ls);
            Vector3 centre = model.MultiplyPoint3x4({0, 0, 0});
            float depth = view.MultiplyPoint3x4(centre).z;
            float minSide = std::max(0.001f, std::min(std::fabs(size.x), std::min(std::fabs(size.y), std::fabs(size.z))));
            DrawBox b{model,
                      {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)},
                      c,
                      minSide * std::max(r->bevel, 0.02f),
                      depth,
                      t,
                      pi,
                      joined[pi].joinedFaces,
                      joined[pi].creases,
                      Mathf::Clamp01(r->outline),
                      {std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f, std::fabs(p.size.z) * 0.5f}};
            (c.a < 0.999f ? transparent : opaque).push_back(b);
        }
    }
}

void GlRenderer::Impl::CollectGlyphs(Transform& t, const std::vector<JoinedPart>& parts, const Vector3& camPos) {
    Matrix4x4 parent = t.parent() ? t.parent()->localToWorldMatrix() : Matrix4x4::identity();
    Vector3 axisLocal = t.localRotation() * Vector3::forward();
    // A marker along one of its body's axes can be drawn by a faded body's own shader.
    int axis = -1;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(axisLocal[i]) > 0.999f) axis = i;
    for (std::size_t pi = 0; pi < parts.size(); ++pi) {
        const BoxPart& p = parts[pi].part;
        Vector3 half = p.size * 0.5f;
        const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int f = 0; f < 6; ++f) {
            const Vector3& nrm = normals[f];
            if (parts[pi].joinedFaces & FaceBit(f / 2, f % 2 == 0)) continue;  // inside the shape
            if (std::fabs(Vector3::Dot(nrm, axisLocal)) > 0.1f) continue;
            Vector3 across = Vector3::Cross(nrm, axisLocal);
            float lenAlong = std::fabs(Vector3::Dot(half, Vector3{std::fabs(axisLocal.x), std::fabs(axisLocal.y), std::fabs(axisLocal.z)}));
            float lenAcross = std::fabs(Vector3::Dot(half, Vector3{std::fabs(across.x), std::fabs(across.y), std::fabs(across.z)}));
            float faceOff = std::fabs(Vector3::Dot(half, Vector3{std::fabs(nrm.x), std::fabs(nrm.y), std::fabs(nrm.z)}));
            Vector3 centerLocal = p.offset + nrm * (faceOff + 0.004f);
            float along = std::min(lenAlong * 0.7f, 0.45f);
            float width2 = std::min(lenAcross * 0.45f, along * 0.5f);
            ArrowDraw a;
            a.center = parent.MultiplyPoint3x4(centerLocal);
            // Faces turned away from the camera are never seen: skip them.
            Vector3 worldNormal = parent.MultiplyVector(nrm);
            if (Vector3::Dot(worldNormal, a.center - camPos) >= 0) continue;
            a.along = parent.MultiplyVector(axisLocal * along);
            a.across = parent.MultiplyVector(across * width2);
            a.body = t.parent();
            a.part = pi;
            a.order = arrows.size();
            a.axis = axis;
            arrows.push_back(a);
        }
    }
}

void GlRenderer::Impl::DrawOpaqueBoxes(const Matrix4x4& vp) {
    Vector3 light = (Vector3{-0.3f, -1.0f, 0.55f}).normalized();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(boxProgram);
    glUniformMatrix4fv(boxViewProj, 1, GL_FALSE, vp.m);
    glUniform3f(boxLight, light.x, light.y, light.z);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Near to far, so hidden faces fail the depth test before they are shaded.
    std::sort(opaque.begin(), opaque.end(), [](const DrawBox& a, const DrawBox& b) { return a.depth < b.depth; });
    // A closed box shows only its outer faces: the far ones are never rasterised. (The cube
    // mesh's outer faces wind clockwise on screen, which GL counts as back-facing.)
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    DrawBoxes(opaque, false);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
}

std::size_t GlRenderer::Impl::PlaceGlyphs() {
    // Arrows: white glyphs, never faded. The glyphs on an opaque body go in one batch; those on
    // a faded body are drawn with that body, right over its faces, so they stay at full
    // strength while the body fades out and back in.
    std::sort(transparent.begin(), transparent.end(), [](const DrawBox& a, const DrawBox& b) { return a.depth > b.depth; });
    // Each faded box by its body and part, sorted for lookup (the list's storage is kept).
    fadedBox.clear();
    for (std::size_t i = 0; i < transparent.size(); ++i) fadedBox.push_back({transparent[i].owner, transparent[i].part, i});
    std::sort(fadedBox.begin(), fadedBox.end());
    for (ArrowDraw& a : arrows) {
        const FadedBox key{a.body, a.part, 0};
        auto it = std::lower_bound(fadedBox.begin(), fadedBox.end(), key);
        if (it == fadedBox.end() || it->owner != key.owner || it->part != key.part) continue;
        a.faded = it->index;
        // On a faded box, the box's shader draws the glyph over its near face.
        if (a.axis >= 0) {
            transparent[a.faded].glyphs |= 1u << a.axis;
            a.inShader = true;
        }
    }
    // The opaque bodies' glyphs (faded = -1) first, then those on faded boxes that are drawn
    // as quads, each group in the order the glyphs were made (a sort that needs no buffer, kept
    // stable by that order); those the shaders draw go last and get no quad.
    std::sort(arrows.begin(), arrows.end(), [](const ArrowDraw& a, const ArrowDraw& b) {
        if (a.inShader != b.inShader) return b.inShader;
        return a.faded + 1 < b.faded + 1 || (a.faded == b.faded && a.order < b.order);
    });
    arrowVerts.clear();
    for (const ArrowDraw& a : arrows) {
        if (a.inShader) break;
        const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            Vector3 p = a.center + a.along * (c[0] * 2 - 1) + a.across * (c[1] * 2 - 1);
            arrowVerts.insert(arrowVerts.end(), {p.x, p.y, p.z, c[0], c[1]});
        }
    }
    std::size_t onOpaque = 0;
    while (onOpaque < arrows.size() && arrows[onOpaque].faded == static_cast<std::size_t>(-1)) ++onOpaque;
    return onOpaque;
}

// Relies on DrawOpaqueGlyphs having uploaded this frame's vertices and uniforms. It leaves the
// arrow program bound, so the caller has to bind its own again.
void GlRenderer::Impl::DrawGlyphs(std::size_t first, std::size_t count) {
    glUseProgram(arrowProgram);
    glBindVertexArray(arrowVao);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first * 6), static_cast<GLsizei>(count * 6));
}

void GlRenderer::Impl::DrawOpaqueGlyphs(const Matrix4x4& vp, std::size_t onOpaque) {
    if (arrowVerts.empty()) return;
    glUseProgram(arrowProgram);
    glUniformMatrix4fv(arrowViewProj, 1, GL_FALSE, vp.m);
    glUniform4f(arrowColor, 1, 1, 1, kGlyphAlpha);
    glBindVertexArray(arrowVao);
    glBindBuffer(GL_ARRAY_BUFFER, arrowVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(arrowVerts.size() * sizeof(float)), arrowVerts.data(), GL_STREAM_DRAW);
    if (onOpaque > 0) DrawGlyphs(0, onOpaque);
}

void GlRenderer::Impl::DrawFadedBoxes(std::size_t firstGlyph, const Vector3& camPos) {
    glUseProgram(boxProgram);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUniform3f(boxCamPos, camPos.x, camPos.y, camPos.z);
    glUniform1f(boxGlyphAlpha, kGlyphAlpha);
    DrawBoxes(transparent, true);
    // Glyphs on faded boxes that their shader cannot draw (a marker not along a body axis),
    // over them all.
    std::size_t last = firstGlyph;
    while (last < arrows.size() && !arrows[last].inShader) ++last;
    if (last > firstGlyph) DrawGlyphs(firstGlyph, last - firstGlyph);
}

void GlRenderer::Impl::DrawUi(EventSystem& events, int width, int height, std::int64_t frame) {
    events.DrawList(drawList);
    for (Graphic* g : drawList) {
        if (!g->gameObject()->activeInHierarchy()) continue;
        auto* rt = g->GetComponent<RectTransform>();
        if (!rt) continue;
        Rect r = rt->screenRect();
        if (r.width <= 0.5f || r.height <= 0.5f) continue;
        Color c = g->effectiveColor();
        if (c.a <= 0.003f) continue;
        float scale = std::fabs(g->transform()->lossyScale().x);
        if (auto* img = dynamic_cast<Image*>(g)) {
            float radius = img->cornerRadius * scale;
            if (img->shadow) {
                const float blur = std::max(48 * scale, 6.0f);
                DrawQuad(r.x - blur, r.y - blur - 22 * scale, r.width + 2 * blur, r.height + 2 * blur, {0, 0, 0, c.a}, width, height, 9,
                         blur);
            }
            DrawQuad(r.x, r.y, r.width, r.height, c, width, height, IconOf(img->sprite), radius, img->gradient, img->topColor);
        } else if (auto* txt = dynamic_cast<Text*>(g)) {
            int px = static_cast<int>(std::lround(static_cast<float>(txt->fontSize) * scale));
            DrawText(txt->text(), px, txt->bold, txt->outline, c, txt->outlineColor, r, txt->alignment, width, height, frame);
        }
    }
}

void GlRenderer::Impl::DrawGuiRecords(const GuiSystem& gui, int width, int height, std::int64_t frame) {
    for (const GuiRecord& rec : gui.records()) {
        Rect r{rec.rect.x, static_cast<float>(height) - rec.rect.y - rec.rect.height, rec.rect.width, rec.rect.height};
        if (rec.kind == GuiRecord::Box || rec.kind == GuiRecord::Button)
            DrawQuad(r.x, r.y, r.width, r.height,
                     rec.kind == GuiRecord::Button && rec.texture.empty() ? Color{0.15f, 0.15f, 0.18f, 0.85f} : rec.color, width, height, 0,
                     6);
        if (!rec.text.empty())
            DrawText(rec.text, rec.fontSize > 0 ? rec.fontSize : 24, false, false, rec.color, {0, 0, 0, 0}, r,
                     rec.kind == GuiRecord::Label ? TextAnchor::MiddleLeft : TextAnchor::MiddleCenter, width, height, frame);
    }
}

void GlRenderer::Impl::DrawPulse(float pulse, int width, int height) {
    if (pulse <= 0.01f) return;
    // Thickness and opacity both follow the pulse: 0.5 gives bars 5 px wide at alpha 0.25.
    float t = 10.0f * pulse;
    Color c{1, 1, 1, 0.5f * pulse};
    DrawQuad(0, 0, static_cast<float>(width), t, c, width, height);
    DrawQuad(0, static_cast<float>(height) - t, static_cast<float>(width), t, c, width, height);
    DrawQuad(0, 0, t, static_cast<float>(height), c, width, height);
    DrawQuad(static_cast<float>(width) - t, 0, t, static_cast<float>(height), c, width, height);
}

// ---- renderer ----------------------------------------------------------------------------

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because the unique_ptr has to be able to delete it.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(const std::string& fontPath, const std::string& boldFontPath, std::string& error) {
    Impl& m = *impl_;
    m.boxProgram = Program(kBoxVs, kBoxFs, error);
    if (!m.boxProgram) return false;
    m.arrowProgram = Program(kArrowVs, kArrowFs, error);
    if (!m.arrowProgram) return false;
    m.uiProgram = Program(kQuadVs, kUiFs, error);
    if (!m.uiProgram) return false;
    m.backProgram = Program(kBackVs, kBackFs, error);
    if (!m.backProgram) return false;
    auto loc = [&](const char* n) { return glGetUniformLocation(m.uiProgram, n); };
    m.ui = {loc("uRect"), loc("uScreen"), loc("uColor"), loc("uTopColor"), loc("uGradient"),
            loc("uSize"), loc("uRadius"), loc("uIcon"),  loc("uTextured"), loc("uTex")};
    m.boxViewProj = glGetUniformLocation(m.boxProgram, "uViewProj");
    m.boxLight = glGetUniformLocation(m.boxProgram, "uLightDir");
    m.boxFaded = glGetUniformLocation(m.boxProgram, "uFaded");
    m.boxCamPos = glGetUniformLocation(m.boxProgram, "uCamPos");
    m.boxGlyphAlpha = glGetUniformLocation(m.boxProgram, "uGlyphAlpha");
    m.arrowViewProj = glGetUniformLocation(m.arrowProgram, "uViewProj");
    m.arrowColor = glGetUniformLocation(m.arrowProgram, "uColor");
    m.backBottom = glGetUniformLocation(m.backProgram, "uBottom");
    m.backTop = glGetUniformLocation(m.backProgram, "uTop");
    if (!m.text.Init(fontPath, boldFontPath, error)) return false;

    // A unit cube, -0.5..0.5, with face normals.
    std::vector<float> v;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : n) {
        Vector3 nn{f[0], f[1], f[2]};
        Vector3 u = std::fabs(nn.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        Vector3 w = Vector3::Cross(nn, u);
        Vector3 c = nn * 0.5f;
        Vector3 corners[4] = {c - u * 0.5f - w * 0.5f, c + u * 0.5f - w * 0.5f, c + u * 0.5f + w * 0.5f, c - u * 0.5f + w * 0.5f};
        int idx[6] = {0, 1, 2, 0, 2, 3};
        for (int i : idx) v.insert(v.end(), {corners[i].x, corners[i].y, corners[i].z, nn.x, nn.y, nn.z});
    }
    // The two-copy cube of the faded boxes: the same corners twice, marked 0 and 1.
    std::vector<float> twice;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < v.size(); i += 6) {
            twice.insert(twice.end(), v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(i + 6));
            twice.push_back(static_cast<float>(pass));
        }
    glGenBuffers(1, &m.instanceVbo);
    // Sets up `vao` to draw instances of `mesh` (`floats` per corner: position, normal and, with
    // 7, the copy mark), with the boxes' per-instance data from the shared instance buffer.
    auto cube = [&](GLuint& vao, GLuint& vbo, const std::vector<float>& mesh, int floats) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.size() * sizeof(float)), mesh.data(), GL_STATIC_DRAW);
        const GLsizei corner = floats * static_cast<GLsizei>(sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, corner, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, corner, reinterpret_cast<void*>(3 * sizeof(float)));
        if (floats == 7) {
            glEnableVertexAttribArray(11);
            glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, corner, reinterpret_cast<void*>(6 * sizeof(float)));
        } else {
            glDisableVertexAttribArray(11);
            glVertexAttrib1f(11, 0.0f);
        }
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        const GLsizei stride = 31 * sizeof(float);
        // Four floats each for the matrix, the colour and size-and-edge, one each for the shared
        // faces, the creases and the outline, then four for the half size and the glyph axes.
        const struct {
            GLuint location;
            GLint size;
            std::size_t at;
        } attributes[] = {{2, 4, 0},  {3, 4, 4},  {4, 4, 8},  {5, 4, 12},  {6, 4, 16},
                          {7, 4, 20}, {8, 1, 24}, {9, 1, 25}, {10, 1, 26}, {12, 4, 27}};
        for (const auto& a : attributes) {
            glEnableVertexAttribArray(a.location);
            glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.at * sizeof(float)));
            glVertexAttribDivisor(a.location, 1);
        }
    };
    cube(m.cubeVao, m.cubeVbo, v, 6);
    cube(m.fadedVao, m.fadedVbo, twice, 7);

    glGenVertexArrays(1, &m.arrowVao);
    glGenBuffers(1, &m.arrowVbo);
    glBindVertexArray(m.arrowVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.arrowVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

    const float q[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &m.quadVao);
    glGenBuffers(1, &m.quadVbo);
    glBindVertexArray(m.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return true;
}

// Later passes cover earlier ones: the UI lies over the scene, the GUI records over the UI, and
// the glow over everything.
void GlRenderer::Draw(Engine& e, int width, int height) {
    Impl& m = *impl_;
    const std::int64_t frame = e.clock().frameCount;
    m.BeginFrame(width, height);
    if (Camera* cam = Camera::main()) {
        m.DrawScene(e.scene(), *cam, width, height);
    } else {
        m.DrawBackground();
        // DrawScene ends with blending on but DrawBackground turns it off, so it is restored here
        // for the UI.
        glEnable(GL_BLEND);
    }
    m.DrawUi(e.eventSystem(), width, height, frame);
    m.DrawGuiRecords(e.gui(), width, height, frame);
    m.DrawPulse(pulse_, width, height);
    // Comes last, after this frame's labels have been marked as used, so that none still on screen
    // is freed.
    m.text.Trim(frame);
}

}  // namespace engine::sdl
