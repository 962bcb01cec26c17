/*
 * Gives objects their ids and liveness handles, and passes destroy requests to the owning scene's
 * queue. Clone contexts form a per-thread stack. While one is on top it records copied references,
 * and Apply then points them at the new objects.
 */
#include "engine/core/object.h"

#include <atomic>
#include <cxxabi.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace engine {

namespace {
// Objects made at run time get negative ids, counting down; stable ids set by loaders may use
// the whole range.
std::atomic<std::int32_t> nextRuntimeId{-2};
}  // namespace

// Ids step by two, so successive objects get -2, -4, -6.
Object::Object()
    : instanceId_(nextRuntimeId.fetch_sub(2, std::memory_order_relaxed)), handle_(std::make_shared<ObjectHandle>(ObjectHandle{this})) {}

Object::Object(const Object& other) : Object() { name_ = other.name_; }

Object::~Object() { handle_->object = nullptr; }

void Object::Destroy(Object* object, float delay) {
    if (IsMissing(object)) return;
    GameObject* go = dynamic_cast<GameObject*>(object);
    Scene* scene = nullptr;
    if (go) {
        scene = go->scene();
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        scene = c->gameObject() ? c->gameObject()->scene() : nullptr;
    }
    double now = Engine::HasCurrent() ? Engine::Current().clock().time : 0.0;
    if (scene) {
        // A negative delay counts as zero; at time 10, a delay of 2 queues for 12.
        scene->QueueDestroy(object, now + (delay > 0 ? delay : 0));
    }
}

thread_local CloneContext* CloneContext::current_ = nullptr;

CloneContext::CloneContext() : previous_(current_) { current_ = this; }
CloneContext::~CloneContext() { current_ = previous_; }

void CloneContext::Apply() {
    current_ = previous_;  // rebinding must not record again
    for (const Record& r : records_) {
        auto it = map_.find(r.source);
        // A target outside the copied hierarchy has no map entry, so its Ref keeps the original
        // target.
        if (it != map_.end()) r.rebind(r.ref, it->second);
    }
    records_.clear();
    current_ = this;
}

std::string DemangledTypeName(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : t.name();
    // The demangler's buffer comes from malloc; free also accepts the null left by a failure.
    std::free(d);
    return out;
}

}  // namespace engine
