// Cost and accuracy of a single box cast and ray cast in dense block clusters (0.98-unit boxes
// on a 1-unit n x n x n grid, n = 10 and 30: 1,000 and 27,000 boxes), through our PhysicsWorld
// and, on the same boxes, through Bullet (btCollisionWorld::convexSweepTest with a btBoxShape,
// and rayTest, over a btDbvtBroadphase). Every cast reports counters:
//   hit        1 when the cast reported a hit
//   dist_err   |reported distance - exact distance| (the exact value is worked out here
//              independently: by hand for the box casts, by a double slab test over every box
//              for the rays); 0 when both agree there is no hit
//   tests      exact box tests our cast made (ours only)
// Plus the cost of building a cluster and of one slide step (move a box, cast it). Our box casts
// ask for no contact point: like the game's, they read only the collider and the distance.
//
// Run: bench_physics --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"

namespace {

using namespace engine;

constexpr float kHalf = 0.49f;  // 0.98-unit boxes

// One cluster in both worlds, built once per size.
struct Cluster {
    explicit Cluster(int n) : n(n), dispatcher(&config), bullet(&dispatcher, &broadphase, &config) {
        shape = std::make_unique<btBoxShape>(btVector3(kHalf, kHalf, kHalf));
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z) {
                    ids.push_back(ours.Add({{float(x), float(y), float(z)}, {kHalf, kHalf, kHalf}, {}}, Layers::Block));
                    auto o = std::make_unique<btCollisionObject>();
                    o->setCollisionShape(shape.get());
                    btTransform t;
                    t.setIdentity();
                    t.setOrigin(btVector3(float(x), float(y), float(z)));
                    o->setWorldTransform(t);
                    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
                    bullet.addCollisionObject(o.get());
                    objects.push_back(std::move(o));
                }
        ours.FlushBroadphase();
        bullet.updateAabbs();
        broadphase.optimize();
    }
    ~Cluster() {
        for (auto& o : objects) bullet.removeCollisionObject(o.get());
    }
    std::size_t Index(int x, int y, int z) const { return std::size_t((x * n + y) * n + z); }

    // First entry of a ray into any box of the grid, by a double slab test over every box.
    std::optional<double> ExactRay(Vector3 o, Vector3 dir) const {
        double d[3] = {dir.x, dir.y, dir.z};
        double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& c : d) c /= len;
        const double org[3] = {o.x, o.y, o.z};
        std::optional<double> best;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z) {
                    const double c[3] = {double(x), double(y), double(z)};
                    double tn = -INFINITY, tf = INFINITY;
                    for (int k = 0; k < 3; ++k) {
                        double lo = c[k] - kHalf, hi = c[k] + kHalf;
                        if (d[k] == 0) {
                            if (org[k] < lo || org[k] > hi) tn = INFINITY;
                            continue;
                        }
                        double a = (lo - org[k]) / d[k], b = (hi - org[k]) / d[k];
                        if (a > b) std::swap(a, b);
                        tn = std::fmax(tn, a);
                        tf = std::fmin(tf, b);
                    }
                    if (tn <= tf && tn >= 0 && (!best || tn < *best)) best = tn;
                }
        return best;
    }

    int n;
    PhysicsWorld ours;
    std::vector<ColliderId> ids;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld bullet;
    std::unique_ptr<btBoxShape> shape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

Cluster& ClusterOf(int n) {
    static std::map<int, std::unique_ptr<Cluster>> clusters;
    auto& c = clusters[n];
    if (!c) c = std::make_unique<Cluster>(n);
    return *c;
}

void Report(benchmark::State& state, bool hit, double distance, std::optional<double> exact) {
    state.counters["hit"] = hit ? 1 : 0;
    if (hit != exact.has_value()) state.counters["dist_err"] = INFINITY;  // a hit where there is none, or a missed one
    else state.counters["dist_err"] = hit ? std::fabs(distance - *exact) : 0.0;
}

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }

// ---- box casts -------------------------------------------------------------------------------

struct BoxScenario {
    const char* name;
    std::function<Vector3(int n)> center;
    float half;  // the caster's half size
    Quaternion rotation;
    Vector3 direction;
    bool fromGridBox;                    // the caster is the grid box at its centre (skipped)
    std::function<double(int n)> exact;  // exact travel to the first contact
};

// Skips the caster's own object, as our ignoreId does.
struct SweepSkippingSelf : btCollisionWorld::ClosestConvexResultCallback {
    SweepSkippingSelf(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == self) return false;
        return ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
};

std::vector<BoxScenario> BoxScenarios() {
    const Quaternion turned = Quaternion::Euler(0, 45, 0);
    return {
        // A block of the cluster pushed along its row: the neighbour is 0.02 ahead, and the
        // cast may run the whole row.
        {"row_from_block",
         [](int n) { return Vector3(0, float(n / 2), float(n / 2)); },
         kHalf,
         {},
         {1, 0, 0},
         true,
         [](int) { return 1.0 - 2.0 * double(kHalf); }},
        // A box outside the cluster cast into one of its rows.
        {"row_from_outside",
         [](int n) { return Vector3(-2, float(n / 2) + 0.1f, float(n / 2)); },
         kHalf,
         {},
         {1, 0, 0},
         false,
         [](int) { return 2.0 - 2.0 * double(kHalf); }},
        // The same from 0.0005 in front of the cluster's face.
        {"gap_0.0005",
         [](int n) { return Vector3(-0.9805f, float(n / 2) + 0.1f, float(n / 2)); },
         kHalf,
         {},
         {1, 0, 0},
         false,
         [](int) { return -double(-0.9805f) - 2.0 * double(kHalf); }},
        // A box turned 45 degrees about y: its vertical edge meets the cluster's face.
        {"turned_from_outside",
         [](int n) { return Vector3(-2, float(n / 2) + 0.1f, float(n / 2)); },
         kHalf,
         turned,
         {1, 0, 0},
         false,
         [](int) { return 2.0 - double(kHalf) - double(kHalf) * std::sqrt(2.0); }},
        // A small box starting inside the row's first block (which the cast skips): the next
        // block is 0.06 ahead.
        {"starts_inside_block",
         [](int n) { return Vector3(0.2f, float(n / 2), float(n / 2)); },
         0.25f,
         {},
         {1, 0, 0},
         false,
         [](int) { return 1.0 - double(kHalf) - (double(0.2f) + 0.25); }},
    };
}

void OurBoxCast(benchmark::State& state, const BoxScenario& s) {
    Cluster& c = ClusterOf(int(state.range(0)));
    BoxCastParams p;
    p.center = s.center(c.n);
    p.halfExtents = {s.half, s.half, s.half};
    p.rotation = s.rotation;
    p.direction = s.direction;
    p.maxDistance = float(c.n + 2);
    if (s.fromGridBox) p.ignoreId = c.ids[c.Index(0, c.n / 2, c.n / 2)];
    p.contactPoint = false;  // read below: the collider and the distance only
    RaycastHit hit;
    bool any = false;
    for (auto _ : state) {
        any = c.ours.BoxCast(p, hit);
        benchmark::DoNotOptimize(hit);
    }
    Report(state, any, hit.distance, s.exact(c.n));
    state.counters["tests"] = double(c.ours.LastQueryTests());
}

void BulletBoxCast(benchmark::State& state, const BoxScenario& s) {
    Cluster& c = ClusterOf(int(state.range(0)));
    const Vector3 from = s.center(c.n);
    const float length = float(c.n + 2);
    const Vector3 to = from + s.direction.normalized() * length;
    const Quaternion q = s.rotation;
    btTransform tFrom(btQuaternion(q.x, q.y, q.z, q.w), Bt(from));
    btTransform tTo(btQuaternion(q.x, q.y, q.z, q.w), Bt(to));
    btBoxShape caster(btVector3(s.half, s.half, s.half));
    const btCollisionObject* self = s.fromGridBox ? c.objects[c.Index(0, c.n / 2, c.n / 2)].get() : nullptr;
    bool any = false;
    double distance = 0;
    for (auto _ : state) {
        SweepSkippingSelf cb(Bt(from), Bt(to), self);
        c.bullet.convexSweepTest(&caster, tFrom, tTo, cb);
        any = cb.hasHit();
        distance = double(cb.m_closestHitFraction) * length;
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    Report(state, any, distance, s.exact(c.n));
}

// ---- ray casts -------------------------------------------------------------------------------

struct RayScenario {
    const char* name;
    std::function<Vector3(int n)> origin;
    std::function<Vector3(int n)> direction;
};

std::vector<RayScenario> RayScenarios() {
    return {
        // Along a row from outside: the first box is hit at once.
        {"along_row", [](int n) { return Vector3(-2, float(n / 2) + 0.1f, float(n / 2) + 0.2f); }, [](int) { return Vector3(1, 0, 0); }},
        // Corner to corner, slightly off the diagonal.
        {"corner_to_corner", [](int) { return Vector3(-2, -1.9f, -2.1f); },
         [](int n) { return Vector3(float(n) + 1, float(n) + 1.1f, float(n) + 0.9f) - Vector3(-2, -1.9f, -2.1f); }},
        // Along the 0.02 gap between four rows: passes the whole cluster without a hit.
        {"through_gap", [](int n) { return Vector3(-2, float(n / 2) + 0.5f, float(n / 2) + 0.5f); }, [](int) { return Vector3(1, 0, 0); }},
    };
}

float RayLength(int n) { return 2.0f * float(n) + 6.0f; }

void OurRaycast(benchmark::State& state, const RayScenario& s) {
    Cluster& c = ClusterOf(int(state.range(0)));
    RayParams p;
    p.origin = s.origin(c.n);
    p.direction = s.direction(c.n);
    p.maxDistance = RayLength(c.n);
    RaycastHit hit;
    bool any = false;
    for (auto _ : state) {
        any = c.ours.Raycast(p, hit);
        benchmark::DoNotOptimize(hit);
    }
    Report(state, any, hit.distance, c.ExactRay(p.origin, p.direction));
    state.counters["tests"] = double(c.ours.LastQueryTests());
}

void BulletRaycast(benchmark::State& state, const RayScenario& s) {
    Cluster& c = ClusterOf(int(state.range(0)));
    const Vector3 from = s.origin(c.n);
    const float length = RayLength(c.n);
    const Vector3 to = from + s.direction(c.n).normalized() * length;
    bool any = false;
    double distance = 0;
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback cb(Bt(from), Bt(to));
        c.bullet.rayTest(Bt(from), Bt(to), cb);
        any = cb.hasHit();
        distance = double(cb.m_closestHitFraction) * length;
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    Report(state, any, distance, c.ExactRay(from, s.direction(c.n)));
}

// ---- upkeep ----------------------------------------------------------------------------------

// Adding every box of a cluster and building the broadphase (the first query does it).
void OurBuild(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        PhysicsWorld w;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z) w.Add({{float(x), float(y), float(z)}, {kHalf, kHalf, kHalf}, {}}, Layers::Block);
        w.FlushBroadphase();
        benchmark::DoNotOptimize(w.Count());
    }
}

// One slide step of a block in the middle of the cluster: move it a little along its row
// (back and forth) and cast it onwards, as a drag step does per piece.
void OurSlideStep(benchmark::State& state) {
    Cluster& c = ClusterOf(int(state.range(0)));
    const int m = c.n / 2;
    const ColliderId id = c.ids[c.Index(m, m, m)];
    BoxCastParams p;
    p.halfExtents = {kHalf, kHalf, kHalf};
    p.direction = {0, 0, 1};
    p.ignoreId = id;
    RaycastHit hit;
    float offset = 0;
    float step = 0.003f;
    for (auto _ : state) {
        offset += step;
        if (offset > 0.015f || offset < -0.015f) step = -step;
        p.center = {float(m), float(m), float(m) + offset};
        c.ours.Update(id, {p.center, p.halfExtents, {}});
        benchmark::DoNotOptimize(c.ours.BoxCast(p, hit));
    }
    c.ours.Update(id, {{float(m), float(m), float(m)}, {kHalf, kHalf, kHalf}, {}});
}

void RegisterAll() {
    static const std::vector<BoxScenario> boxes = BoxScenarios();
    static const std::vector<RayScenario> rays = RayScenarios();
    for (const BoxScenario& s : boxes) {
        benchmark::RegisterBenchmark((std::string("BoxCast/ours/") + s.name).c_str(), [&s](benchmark::State& st) { OurBoxCast(st, s); })
            ->Arg(10)
            ->Arg(30);
        benchmark::RegisterBenchmark((std::string("BoxCast/bullet/") + s.name).c_str(),
                                     [&s](benchmark::State& st) { BulletBoxCast(st, s); })
            ->Arg(10)
            ->Arg(30);
    }
    for (const RayScenario& s : rays) {
        benchmark::RegisterBenchmark((std::string("Raycast/ours/") + s.name).c_str(), [&s](benchmark::State& st) { OurRaycast(st, s); })
            ->Arg(10)
            ->Arg(30);
        benchmark::RegisterBenchmark((std::string("Raycast/bullet/") + s.name).c_str(),
                                     [&s](benchmark::State& st) { BulletRaycast(st, s); })
            ->Arg(10)
            ->Arg(30);
    }
    benchmark::RegisterBenchmark("Build/ours", OurBuild)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SlideStep/ours", OurSlideStep)->Arg(10)->Arg(30);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
