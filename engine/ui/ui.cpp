#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/services/haptics.h"
#include "engine/ui/gui.h"

namespace engine {

// ---- type tests of the UI passes ---------------------------------------------------------

// The layout and pointer passes run every frame over every UI element and its ancestors; a
// dynamic_cast per component there costs more than the rest of the frame. Each component
// remembers which of these types it is, worked out with dynamic_cast on first need.
struct detail::ComponentKinds {
    enum : std::uint8_t { kKnown = 1, kCanvas = 2, kRect = 4, kGraphic = 8, kGroup = 16, kScaler = 32 };
    static std::uint8_t Of(const Component* c) {
        std::uint8_t k = c->uiKinds_;
        if (k == 0) {
            k = kKnown;
            if (dynamic_cast<const Canvas*>(c)) k |= kCanvas;
            if (dynamic_cast<const RectTransform*>(c)) k |= kRect;
            if (dynamic_cast<const Graphic*>(c)) k |= kGraphic;
            if (dynamic_cast<const CanvasGroup*>(c)) k |= kGroup;
            if (dynamic_cast<const CanvasScaler*>(c)) k |= kScaler;
            c->uiKinds_ = k;
        }
        return k;
    }
};

namespace {
using Kinds = detail::ComponentKinds;

// The first live component of `go` of kind `kind` (which must be T's kind): GetComponent<T>.
template <class T>
T* First(const GameObject* go, std::uint8_t kind) {
    for (const auto& c : go->components())
        if ((Kinds::Of(c.get()) & kind) && c->IsAlive()) return static_cast<T*>(c.get());
    return nullptr;
}

// ---- RectTransform -----------------------------------------------------------------------

// Size of the parent's rectangle in the parent's local (reference) pixels, and the parent's
// pivot (the centre for a canvas or a plain object).
struct ParentRect {
    Vector2 size{0, 0};
    Vector2 pivot{0.5f, 0.5f};
};
ParentRect ParentOf(const Transform* t) {
    ParentRect out;
    const Transform* p = t->parent();
    if (!p) return out;
    // The parent's first live canvas and first live rectangle, in one pass over its components.
    const Canvas* c = nullptr;
    const RectTransform* r = nullptr;
    for (const auto& comp : p->gameObject()->components()) {
        const std::uint8_t k = Kinds::Of(comp.get());
        if (!(k & (Kinds::kCanvas | Kinds::kRect)) || !comp->IsAlive()) continue;
        if (!c && (k & Kinds::kCanvas)) c = static_cast<const Canvas*>(comp.get());
        if (!r && (k & Kinds::kRect)) r = static_cast<const RectTransform*>(comp.get());
        if (c && r) break;
    }
    if (c) {
        out.size = c->referenceSize();
    } else if (r) {
        out.size = r->size();
        out.pivot = r->pivot;
    }
    return out;
}
Vector2 ParentSize(const Transform* t) { return ParentOf(t).size; }
}  // namespace

Vector2 RectTransform::size() const {
    Vector2 ps = ParentSize(transform());
    return {sizeDelta.x + (anchorMax.x - anchorMin.x) * ps.x, sizeDelta.y + (anchorMax.y - anchorMin.y) * ps.y};
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::screenRect() const {
    Rect r = rect();
    const Matrix4x4 m = transform()->localToWorldMatrix();
    Vector3 a = m.MultiplyPoint3x4({r.x, r.y, 0});
    Vector3 b = m.MultiplyPoint3x4({r.x + r.width, r.y + r.height, 0});
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    anchoredPosition_ = p;
    lastParentSize_ = {-1, -1};  // place it at the next layout pass
}

void RectTransform::Layout() {
    const ParentRect parent = ParentOf(transform());
    const Vector2 ps = parent.size, pp = parent.pivot;
    // The reference point inside the parent, relative to the parent's pivot.
    Vector2 anchorRef{(anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x - pp.x) * ps.x,
                      (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y - pp.y) * ps.y};
    Vector3 lp = transform()->localPosition();
    if (!(ps == lastParentSize_)) {
        transform()->SetLocalPosition({anchorRef.x + anchoredPosition_.x, anchorRef.y + anchoredPosition_.y, lp.z});
        lastParentSize_ = ps;
    } else {
        anchoredPosition_ = {lp.x - anchorRef.x, lp.y - anchorRef.y};
    }
}

// ---- Canvas ------------------------------------------------------------------------------

Vector2 Canvas::referenceSize() const {
    const ScreenInfo& s = Engine::Current().screen();
    return {static_cast<float>(s.width) / scaleFactor_, static_cast<float>(s.height) / scaleFactor_};
}

namespace {
// Lays out every element below `x` whose object is switched on, parents before children.
void LayoutBelow(Transform* x) {
    for (Transform* c : x->children()) {
        if (!c->gameObject()->activeSelf()) continue;
        if (auto* r = First<RectTransform>(c->gameObject(), Kinds::kRect)) r->Layout();
        LayoutBelow(c);
    }
}
}  // namespace

void Canvas::LayoutAll() {
    if (auto* scaler = First<CanvasScaler>(gameObject(), Kinds::kScaler); scaler && scaler->isActiveAndEnabled()) scaler->Handle();
    const ScreenInfo& s = Engine::Current().screen();
    Transform* t = transform();
    if (!t->parent()) {
        // Set only what differs (to the bit): every set tells the whole UI hierarchy that it
        // moved, and the canvas is placed again every frame.
        const Vector3 position{s.width * 0.5f, s.height * 0.5f, 0};
        const Vector3 scale{scaleFactor_, scaleFactor_, scaleFactor_};
        const Quaternion rotation = Quaternion::identity();
        const Vector3 p = t->localPosition(), sc = t->localScale();
        const Quaternion r = t->localRotation();
        if (std::memcmp(&p, &position, sizeof p) != 0) t->SetLocalPosition(position);
        if (std::memcmp(&sc, &scale, sizeof sc) != 0) t->SetLocalScale(scale);
        if (std::memcmp(&r, &rotation, sizeof r) != 0) t->SetLocalRotation(rotation);
    }
    LayoutBelow(t);
}

// ---- CanvasScaler ------------------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(float current) const {
    const ScreenInfo& s = Engine::Current().screen();
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize: return scaleFactor > 0 ? scaleFactor : current;
        case ScaleMode::ScaleWithScreenSize: {
            if (s.width <= 0 || s.height <= 0 || !(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return current;
            float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            if (!(m == m)) m = 0;  // NaN: match the width
            float logW = std::log2(static_cast<float>(s.width) / referenceResolution.x);
            float logH = std::log2(static_cast<float>(s.height) / referenceResolution.y);
            float f = std::exp2(logW + (logH - logW) * m);
            return std::isfinite(f) && f > 0 ? f : current;
        }
        case ScaleMode::ConstantPhysicalSize: return s.dpi > 0 ? s.dpi / 96.0f : current;
    }
    return current;
}

void CanvasScaler::Handle() {
    if (auto* c = First<Canvas>(gameObject(), Kinds::kCanvas)) c->SetScaleFactor(ComputeScaleFactor(c->scaleFactor()));
}

// ---- Screen ------------------------------------------------------------------------------

int Screen::width() { return Engine::Current().screen().width; }
int Screen::height() { return Engine::Current().screen().height; }
float Screen::dpi() { return Engine::Current().screen().dpi; }

// ---- Text --------------------------------------------------------------------------------

std::vector<TextRun> ParseRichText(const std::string& text) {
    static const std::string kOpen = "<b>", kClose = "</b>";
    // Pair the tags first; unpaired ones stay literal text.
    std::vector<std::size_t> opens;
    std::vector<bool> tagAt(text.size(), false);
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, kOpen.size(), kOpen) == 0) {
            opens.push_back(i);
            i += kOpen.size();
        } else if (text.compare(i, kClose.size(), kClose) == 0) {
            if (!opens.empty()) {
                tagAt[opens.back()] = true;
                tagAt[i] = true;
                opens.pop_back();
            }
            i += kClose.size();
        } else {
            ++i;
        }
    }
    std::vector<TextRun> runs;
    int depth = 0;
    auto put = [&](char c) {
        bool bold = depth > 0;
        if (runs.empty() || runs.back().bold != bold) runs.push_back({"", bold});
        runs.back().text += c;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (tagAt[i]) {
            bool open = text.compare(i, kOpen.size(), kOpen) == 0;
            depth += open ? 1 : -1;
            i += open ? kOpen.size() : kClose.size();
        } else {
            put(text[i++]);
        }
    }
    return runs;
}

std::vector<TextRun> Text::runs() const {
    std::vector<TextRun> out = richText ? ParseRichText(text_) : std::vector<TextRun>{{text_, false}};
    if (bold)
        for (TextRun& r : out) r.bold = true;
    if (out.size() > 1 && bold) {  // all bold now: one run
        std::string all;
        for (const TextRun& r : out) all += r.text;
        out = {{all, true}};
    }
    if (!out.empty() && out.size() == 1 && out[0].text.empty()) out.clear();
    return out;
}

std::string Text::displayText() const {
    std::string s;
    for (const TextRun& r : runs()) s += r.text;
    return s;
}

// ---- Graphic -----------------------------------------------------------------------------

Color Graphic::effectiveColor() const {
    Color c = color;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* g = First<CanvasGroup>(t->gameObject(), Kinds::kGroup); g && g->enabled()) c.a *= g->alpha();
    return c;
}

bool Graphic::blocksPointer() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* g = First<CanvasGroup>(t->gameObject(), Kinds::kGroup); g && g->enabled() && !g->blocksRaycasts) return false;
    return true;
}

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* g = First<CanvasGroup>(t->gameObject(), Kinds::kGroup); g && g->enabled() && !g->interactable) return false;
    return true;
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Slider::SetValueWithoutNotify(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value_ = v;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float f = std::clamp(normalizedValue(), 0.0f, 1.0f);
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {f, 1};
        fill->sizeDelta = {0, 0};
        fill->SetAnchoredPosition({0, 0});
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin = {f, 0.5f};
        handle->anchorMax = {f, 0.5f};
        handle->SetAnchoredPosition({0, 0});
    }
}

void Slider::SetValue(float v) {
    float old = value_;
    SetValueWithoutNotify(v);
    if (value_ != old) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const { return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue); }

void Slider::SetFromPointer(Vector2 screen) {
    if (!IsInteractable()) return;
    auto* r = GetComponent<RectTransform>();
    if (!r) return;
    Rect sr = r->screenRect();
    float f = sr.width > 0 ? (screen.x - sr.x) / sr.width : 0;
    SetValue(minValue + std::clamp(f, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::OnPointerDown(PointerEventData& e) { SetFromPointer(e.position); }
void Slider::OnDrag(PointerEventData& e) { SetFromPointer(e.position); }

// ---- EventSystem -------------------------------------------------------------------------

namespace {
// The canvases at the root of the running scene whose objects are active, in creation order
// (the root ones among FindObjectsOfType<Canvas>, without counting as a search); with
// `drawnOnly`, only the enabled ones. The scene is searched again only when its shape has
// changed (detail::SceneShape), and the usual handful needs no heap allocation, so the
// per-frame passes allocate nothing.
class RootCanvases {
public:
    RootCanvases(const Scene& s, bool drawnOnly) {
        for (Canvas* c : Search(s))
            if (!drawnOnly || c->enabled()) Add(c);
    }
    Canvas** begin() { return n_ <= kInline ? inline_ : heap_.data(); }
    Canvas** end() { return begin() + n_; }
    // Draw order: by sorting order, creation order among equals (a stable insertion sort; a
    // screen has a handful of canvases).
    void SortForDrawing() {
        Canvas** a = begin();
        for (std::size_t i = 1; i < n_; ++i)
            for (std::size_t j = i; j > 0 && a[j]->sortingOrder < a[j - 1]->sortingOrder; --j) std::swap(a[j], a[j - 1]);
    }

private:
    // The last search's result, kept per thread with the scene and the shape it was made for.
    static const std::vector<Canvas*>& Search(const Scene& s) {
        struct Kept {
            const Scene* scene = nullptr;
            std::uint64_t shape = 0;
            std::vector<Canvas*> canvases;
        };
        thread_local Kept kept;
        const std::uint64_t shape = detail::SceneShape();
        if (kept.scene != &s || kept.shape != shape) {
            kept.canvases.clear();
            for (const auto& go : s.objects()) {
                // The cheap test first: most objects have a parent.
                if (go->transform()->parent() || !go->IsAlive() || !go->activeInHierarchy()) continue;
                for (const auto& c : go->components())
                    if ((Kinds::Of(c.get()) & Kinds::kCanvas) && c->IsAlive()) kept.canvases.push_back(static_cast<Canvas*>(c.get()));
            }
            kept.scene = &s;
            kept.shape = shape;
        }
        return kept.canvases;
    }
    void Add(Canvas* c) {
        if (n_ < kInline) {
            inline_[n_++] = c;
            return;
        }
        if (n_ == kInline) heap_.assign(inline_, inline_ + kInline);
        heap_.push_back(c);
        ++n_;
    }
    static constexpr std::size_t kInline = 8;
    Canvas* inline_[kInline];
    std::vector<Canvas*> heap_;
    std::size_t n_ = 0;
};

// Appends the drawn graphics of the hierarchy below `t` in draw order: an object's own
// graphics, then its children's, first to last; a switched-off object hides its hierarchy.
void CollectDrawn(const Transform* t, std::vector<Graphic*>& out) {
    if (!t->gameObject()->activeSelf()) return;
    for (const auto& c : t->gameObject()->components())
        if ((Kinds::Of(c.get()) & Kinds::kGraphic) && c->IsAlive() && c->enabled()) out.push_back(static_cast<Graphic*>(c.get()));
    for (const Transform* ch : t->children()) CollectDrawn(ch, out);
}

// The object of the topmost pointer target at `screen` in the hierarchy below `t`: the draw
// order of CollectDrawn walked backwards, so nothing is collected.
GameObject* TopmostAt(const Transform* t, Vector2 screen) {
    const GameObject* go = t->gameObject();
    if (!go->activeSelf()) return nullptr;
    const auto& kids = t->children();
    for (std::size_t i = kids.size(); i-- > 0;)
        if (GameObject* hit = TopmostAt(kids[i], screen)) return hit;
    const auto& cs = go->components();
    for (std::size_t i = cs.size(); i-- > 0;) {
        Component* c = cs[i].get();
        if (!(Kinds::Of(c) & Kinds::kGraphic) || !c->IsAlive() || !c->enabled()) continue;
        auto* g = static_cast<Graphic*>(c);
        if (!g->raycastTarget || !g->blocksPointer()) continue;
        auto* r = First<RectTransform>(go, Kinds::kRect);
        if (!r) continue;
        engine::Rect sr = r->screenRect();
        // An element shrunk to nothing (a panel at scale 0) covers no pixel.
        if (sr.width > 0 && sr.height > 0 && sr.Contains(screen)) return g->gameObject();
    }
    return nullptr;
}
}  // namespace

void EventSystem::DrawList(std::vector<Graphic*>& out) {
    RootCanvases canvases(Engine::Current().scene(), true);
    canvases.SortForDrawing();
    out.clear();
    for (Canvas* c : canvases) CollectDrawn(c->transform(), out);
}

GameObject* EventSystem::RaycastAt(Vector2 screen) {
    RootCanvases canvases(Engine::Current().scene(), true);
    canvases.SortForDrawing();
    for (Canvas** c = canvases.end(); c != canvases.begin();)
        if (GameObject* hit = TopmostAt((*--c)->transform(), screen)) return hit;
    return nullptr;
}

namespace {
template <class H>
H* FindHandler(GameObject* go, GameObject** owner = nullptr) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components())
            if (auto* h = dynamic_cast<H*>(c.get()); h && c->IsAlive() && c->isActiveAndEnabled()) {
                if (owner) *owner = t->gameObject();
                return h;
            }
    }
    return nullptr;
}
}  // namespace

void EventSystem::Reset() {
    pressed_ = nullptr;
    dragTarget_ = nullptr;
    hovered_ = nullptr;
    wasDown_ = false;
}

void EventSystem::Process() {
    Engine& eng = Engine::Current();
    RootCanvases canvases(eng.scene(), false);
    for (Canvas* c : canvases)
        if (!c->transform()->parent()) c->LayoutAll();

    InputState& in = eng.input();
    Vector2 pos = in.pointerPosition();
    Vector2 delta = pos - data_.position;
    data_.delta = delta;
    data_.position = pos;

    // The immediate-mode GUI is drawn above every canvas: where its controls are, no UI
    // element is under the pointer.
    GameObject* under = eng.gui().Covers(pos) ? nullptr : RaycastAt(pos);

    // Exit: the element the pointer was over is no longer under it.
    if (hovered_.get() && hovered_.get() != under) {
        GameObject* old = hovered_.get();
        data_.pointerEnter = old;
        if (auto* h = FindHandler<IPointerExitHandler>(old)) h->OnPointerExit(data_);
        hovered_ = nullptr;
    }
    if (under && hovered_.get() != under) {
        hovered_ = under;
        data_.pointerEnter = under;
        if (auto* h = FindHandler<IPointerEnterHandler>(under)) h->OnPointerEnter(data_);
    }

    if (in.pointerDownThisFrame()) {
        data_.pressPosition = pos;
        data_.delta = {0, 0};
        data_.dragging = false;
        GameObject* owner = nullptr;
        if (auto* h = FindHandler<IPointerDownHandler>(under, &owner)) {
            pressed_ = owner;
            data_.pointerPress = owner;
            h->OnPointerDown(data_);
        } else {
            // No down handler: a click or drag handler above may still take the press.
            GameObject* clickOwner = nullptr;
            FindHandler<IPointerClickHandler>(under, &clickOwner);
            pressed_ = clickOwner;
            data_.pointerPress = clickOwner;
        }
        GameObject* dragOwner = nullptr;
        FindHandler<IDragHandler>(under, &dragOwner);
        dragTarget_ = dragOwner;
        wasDown_ = true;
        return;
    }

    if (wasDown_ && in.pointerHeld()) {
        if (!(delta == Vector2{0, 0}) && dragTarget_.get()) {
            data_.dragging = true;
            if (auto* h = FindHandler<IDragHandler>(dragTarget_.get())) h->OnDrag(data_);
        }
        return;
    }

    if (wasDown_ && in.pointerUpThisFrame()) {
        wasDown_ = false;
        GameObject* press = pressed_.get();
        if (press)
            if (auto* h = FindHandler<IPointerUpHandler>(press)) h->OnPointerUp(data_);
        // A click: released over the element that took the press.
        if (press && under) {
            GameObject* clickOwner = nullptr;
            auto* h = FindHandler<IPointerClickHandler>(under, &clickOwner);
            if (h && clickOwner == press) h->OnPointerClick(data_);
        }
        pressed_ = nullptr;
        dragTarget_ = nullptr;
        data_.dragging = false;
        data_.pointerPress = nullptr;
    }
}

}  // namespace engine
