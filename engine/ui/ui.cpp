#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/services/haptics.h"

namespace engine {

// ---- RectTransform -----------------------------------------------------------------------

namespace {
// Size of the parent's rectangle in the parent's local (reference) pixels.
Vector2 ParentSize(const Transform* t) {
    const Transform* p = t->parent();
    if (!p) return {0, 0};
    if (auto* c = p->gameObject()->GetComponent<Canvas>()) return c->referenceSize();
    if (auto* r = p->gameObject()->GetComponent<RectTransform>()) return r->size();
    return {0, 0};
}
Vector2 ParentPivot(const Transform* t) {
    const Transform* p = t->parent();
    if (p)
        if (auto* r = p->gameObject()->GetComponent<RectTransform>(); r && !p->gameObject()->GetComponent<Canvas>())
            return r->pivot;
    return {0.5f, 0.5f};
}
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
    Vector3 a = transform()->TransformPoint({r.x, r.y, 0});
    Vector3 b = transform()->TransformPoint({r.x + r.width, r.y + r.height, 0});
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    anchoredPosition_ = p;
    lastParentSize_ = {-1, -1};  // place it at the next layout pass
}

void RectTransform::Layout() {
    Vector2 ps = ParentSize(transform());
    Vector2 pp = ParentPivot(transform());
    // The reference point inside the parent, relative to the parent's pivot.
    Vector2 s = size();
    Vector2 anchorRef{(anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x - pp.x) * ps.x,
                      (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y - pp.y) * ps.y};
    (void)s;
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

void Canvas::LayoutAll() {
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled()) scaler->Handle();
    const ScreenInfo& s = Engine::Current().screen();
    Transform* t = transform();
    if (!t->parent()) {
        t->SetLocalPosition({s.width * 0.5f, s.height * 0.5f, 0});
        t->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
        t->SetLocalRotation(Quaternion::identity());
    }
    std::function<void(Transform*)> walk = [&](Transform* x) {
        for (Transform* c : x->children()) {
            if (!c->gameObject()->activeSelf()) continue;
            if (auto* r = c->gameObject()->GetComponent<RectTransform>()) r->Layout();
            walk(c);
        }
    };
    walk(t);
}

// ---- CanvasScaler ------------------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(float current) const {
    const ScreenInfo& s = Engine::Current().screen();
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor > 0 ? scaleFactor : current;
        case ScaleMode::ScaleWithScreenSize: {
            if (s.width <= 0 || s.height <= 0 || !(referenceResolution.x > 0) || !(referenceResolution.y > 0))
                return current;
            float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            if (!(m == m)) m = 0;  // NaN: match the width
            float logW = std::log2(static_cast<float>(s.width) / referenceResolution.x);
            float logH = std::log2(static_cast<float>(s.height) / referenceResolution.y);
            float f = std::exp2(logW + (logH - logW) * m);
            return std::isfinite(f) && f > 0 ? f : current;
        }
        case ScaleMode::ConstantPhysicalSize:
            return s.dpi > 0 ? s.dpi / 96.0f : current;
    }
    return current;
}

void CanvasScaler::Handle() {
    if (auto* c = GetComponent<Canvas>()) c->SetScaleFactor(ComputeScaleFactor(c->scaleFactor()));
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
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) c.a *= g->alpha();
    return c;
}

bool Graphic::blocksPointer() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return false;
    return true;
}

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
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
}

void Slider::SetValue(float v) {
    float old = value_;
    SetValueWithoutNotify(v);
    if (value_ != old) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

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

std::vector<Graphic*> EventSystem::DrawList() {
    Scene& s = Engine::Current().scene();
    std::vector<Canvas*> canvases;
    for (Canvas* c : s.FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && !c->transform()->parent()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Graphic*> out;
    std::function<void(Transform*)> walk = [&](Transform* t) {
        if (!t->gameObject()->activeSelf()) return;
        for (const auto& c : t->gameObject()->components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsAlive() && g->enabled()) out.push_back(g);
        for (Transform* ch : t->children()) walk(ch);
    };
    for (Canvas* c : canvases) walk(c->transform());
    return out;
}

GameObject* EventSystem::RaycastAt(Vector2 screen) {
    std::vector<Graphic*> list = DrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        if (!g->raycastTarget || !g->blocksPointer()) continue;
        auto* r = g->GetComponent<RectTransform>();
        if (!r) continue;
        engine::Rect sr = r->screenRect();
        // An element shrunk to nothing (a panel at scale 0) covers no pixel.
        if (sr.width > 0 && sr.height > 0 && sr.Contains(screen)) return g->gameObject();
    }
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
    Scene& s = eng.scene();
    for (Canvas* c : s.FindObjectsOfType<Canvas>())
        if (!c->transform()->parent()) c->LayoutAll();

    InputState& in = eng.input();
    Vector2 pos = in.pointerPosition();
    Vector2 delta = pos - data_.position;
    data_.delta = delta;
    data_.position = pos;

    GameObject* under = RaycastAt(pos);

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
