// engine/core/object.h — engine objects and references to them.
//
// Object is the base of everything a scene or the template store owns (scene objects,
// components, materials). Each has a 32-bit signed instance id and a name. An object's
// liveness is published through a shared handle: when the object is destroyed the handle is
// cleared, so every Ref<T> to it reads as missing from then on. Using a missing Ref (->, *) is
// a checked error (MissingReferenceError), never undefined behaviour.
//
// Copying a hierarchy (Object::Instantiate) remaps Refs that point into the copied hierarchy
// to the matching new objects, like a field that names a child of a template names the child
// of the copy. Depends on the standard library only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

class Object;

// Raised when code uses a Ref whose target is missing (empty, or destroyed).
class MissingReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Shared liveness cell of one object; cleared when the object is destroyed.
struct ObjectHandle {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    Object(const Object& other);  // copies the name; new id and handle
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::int32_t GetInstanceID() const { return instanceId_; }
    // Sets a stable identifier (templates use a hash of their file name).
    void SetInstanceID(std::int32_t id) { instanceId_ = id; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // False once the object is destroyed (or while destruction is under way).
    bool IsAlive() const { return handle_->object != nullptr; }
    const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }

    // Marks the object for destruction at the end of the frame (after `delay` seconds of game
    // time when delay > 0). Destroying a component removes it; destroying a scene object
    // removes it with its children and components. Destroying a missing object does nothing.
    static void Destroy(Object* object, float delay = 0.0f);

protected:
    // Clears the handle: from now on every Ref to this object reads as missing.
    void MarkDead() { handle_->object = nullptr; }
    friend class Scene;
    friend class GameObject;

private:
    std::int32_t instanceId_;
    std::string name_;
    std::shared_ptr<ObjectHandle> handle_;
};

// ---- hierarchy copies --------------------------------------------------------------------
// While a hierarchy is being copied, every Ref that is copy-constructed is recorded; after the
// copy, records whose target lies in the source hierarchy are pointed at the copy.
class CloneContext {
public:
    struct Record {
        void* ref;  // the Ref object, type-erased
        void (*rebind)(void* ref, Object* target);
        const Object* source;
    };
    static CloneContext* Current() { return current_; }
    void Map(const Object* from, Object* to) { map_[from] = to; }
    void Note(void* ref, void (*rebind)(void*, Object*), const Object* source) { records_.push_back({ref, rebind, source}); }
    // Rebinds every recorded Ref whose source target was copied.
    void Apply();

    CloneContext();
    ~CloneContext();

private:
    static thread_local CloneContext* current_;
    CloneContext* previous_;
    std::unordered_map<const Object*, Object*> map_;
    std::vector<Record> records_;
};

std::string DemangledTypeName(const std::type_info& t);

// ---- Ref<T> ------------------------------------------------------------------------------
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    Ref(const Ref& o) : handle_(o.handle_), ptr_(o.ptr_) { NoteCopy(); }
    Ref& operator=(const Ref& o) {
        handle_ = o.handle_;
        ptr_ = o.ptr_;
        return *this;
    }
    Ref(Ref&&) noexcept = default;
    Ref& operator=(Ref&&) noexcept = default;
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        Reset(o.get());
    }

    // The target, or null when it is missing.
    T* get() const { return (handle_ && handle_->object) ? ptr_ : nullptr; }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    // Checked access: a missing target raises MissingReferenceError.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    void Reset(T* p = nullptr) {
        ptr_ = p;
        handle_ = p ? static_cast<const Object*>(p)->Handle() : nullptr;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    T* Checked() const {
        T* p = get();
        if (!p)
            throw MissingReferenceError(std::string(ptr_ ? "The object of type '" : "A reference of type '") +
                                        DemangledTypeName(typeid(T)) +
                                        (ptr_ ? "' has been destroyed but is still being used. Check the Ref before using it."
                                              : "' is empty but is being used. Assign it before using it."));
        return p;
    }
    void NoteCopy() {
        if (CloneContext* c = CloneContext::Current(); c && ptr_) c->Note(this, &Ref::Rebind, static_cast<const Object*>(ptr_));
    }
    static void Rebind(void* self, Object* target) {
        auto* r = static_cast<Ref*>(self);
        if (T* t = dynamic_cast<T*>(target)) r->Reset(t);
    }

    std::shared_ptr<ObjectHandle> handle_;
    T* ptr_ = nullptr;
};

// True when `o` is empty or destroyed.
inline bool IsMissing(const Object* o) { return o == nullptr || !o->IsAlive(); }
template <class T>
bool IsMissing(const Ref<T>& r) {
    return !r.alive();
}

}  // namespace engine
