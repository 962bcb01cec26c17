// Particle systems: emission over game time, the two stop behaviours, child systems, one-shot
// cycles, and copies with and without a placement.
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::GameObject;
using engine::ParticleSystem;
using engine::ParticleSystemStopBehavior;
using engine::Quaternion;
using engine::Vector3;

// Steps an engine frame by frame and compares particle counts and play states with numbers worked
// out from rate, lifetime and cycle length. Make puts a system on a new object, under a parent if
// one is given, and Frames advances the engine that owns them. Nothing is emitted until Play is
// called; from then on each Step ages and emits for systems on active objects. The copy tests look
// at what Instantiate carries over, namely settings, children and placement, and what it leaves
// behind, namely the playing state and live particles.
class ParticlesTest : public ::testing::Test {
protected:
    // A system emitting 60 particles a second (one per frame), each living half a second.
    ParticleSystem* Make(const char* name, engine::Transform* parent = nullptr) {
        auto* ps = e.scene().CreateGameObject(name, parent)->AddComponent<ParticleSystem>();
        ps->emissionRate = 60.0f;
        ps->startLifetime = 0.5f;
        return ps;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }
    engine::Engine e;
};

TEST_F(ParticlesTest, PlayingEmitsAtItsRateAndParticlesDieAtTheirLifetime) {
    ParticleSystem* ps = Make("Sparks");
    Frames(3);
    EXPECT_EQ(ps->particleCount(), 0) << "a stopped system emits nothing";
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->isEmitting());
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 10);
    Frames(40);
    // Half a second at 60 frames a second: each particle lives 30 frames, so about 30 are alive.
    EXPECT_GE(ps->particleCount(), 29);
    // One particle either way allows for rounding in the frame where a particle reaches its
    // lifetime.
    EXPECT_LE(ps->particleCount(), 31);
}

TEST_F(ParticlesTest, StopEmittingLetsTheParticlesLiveOutWhileClearRemovesThem) {
    ParticleSystem* keep = Make("Keep");
    ParticleSystem* clear = Make("Clear");
    keep->Play();
    clear->Play();
    Frames(10);
    keep->Stop(true, ParticleSystemStopBehavior::StopEmitting);
    clear->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(keep->isPlaying());
    EXPECT_FALSE(keep->isEmitting());
    EXPECT_EQ(keep->particleCount(), 10);
    // IsRunning stays true while particles are left, although isPlaying went false at the stop. A
    // one-shot system that ends its own cycle differs: it keeps isPlaying until its last particle
    // dies.
    EXPECT_TRUE(keep->IsRunning());
    EXPECT_EQ(clear->particleCount(), 0);
    EXPECT_FALSE(clear->IsRunning());
    // The oldest particle is now about 20 frames old, short of the 30 it lives. The 25 frames that
    // follow take even the youngest, from frame 10, to about 35.
    Frames(10);
    EXPECT_EQ(keep->particleCount(), 10) << "no new particles, none old enough to die yet";
    Frames(25);
    EXPECT_EQ(keep->particleCount(), 0);
    EXPECT_FALSE(keep->IsRunning());
}

TEST_F(ParticlesTest, ChildSystemsFollowOnlyWithChildren) {
    ParticleSystem* root = Make("Root");
    ParticleSystem* child = Make("Child", root->transform());
    ParticleSystem* grandchild = Make("Grandchild", child->transform());
    grandchild->gameObject()->SetActive(false);

    root->Play(false);
    EXPECT_TRUE(root->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    // The root has to be stopped first, since Play on a system already playing just carries on.
    root->Stop(false);
    root->Play(true);
    EXPECT_TRUE(child->isPlaying());
    EXPECT_TRUE(grandchild->isPlaying()) << "inactive systems below are played too";
    Frames(5);
    EXPECT_EQ(grandchild->particleCount(), 0) << "an inactive system does not age or emit";
    EXPECT_TRUE(root->IsRunning(true));
    root->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(child->isPlaying());
    EXPECT_FALSE(grandchild->isPlaying());
    EXPECT_EQ(child->particleCount(), 0);
}

TEST_F(ParticlesTest, OneShotSystemStopsEmittingAtTheEndOfItsCycleThenStopsPlaying) {
    ParticleSystem* ps = Make("Burst");
    ps->loop = false;
    ps->duration = 0.25f;      // 15 frames
    ps->emissionRate = 30.0f;  // 7.5 particles in one cycle
    ps->Play();
    // 14 frames are 0.233 s, inside the 0.25 s cycle, and two more make 0.267 s, past it. Frame 15
    // itself is not checked, as rounding could put it on either side.
    Frames(14);
    EXPECT_TRUE(ps->isEmitting());
    Frames(2);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "its particles are still alive";
    // The half particle left over from 7.5 is never emitted.
    EXPECT_EQ(ps->particleCount(), 7);
    // Emission was over by frame 16 and a particle lives 30 frames, so at frame 47 the youngest is
    // gone too.
    Frames(31);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticlesTest, PlayingAPlayingSystemCarriesOn) {
    ParticleSystem* ps = Make("Loop");
    // A cycle this long keeps time() from wrapping within the few frames stepped here.
    ps->duration = 10.0f;
    ps->Play();
    Frames(6);
    float t = ps->time();
    ps->Play();
    EXPECT_EQ(ps->time(), t);
    EXPECT_EQ(ps->particleCount(), 6);
}

TEST_F(ParticlesTest, CopiesKeepTheSettingsAndStartStoppedWithThePlacementAsked) {
    ParticleSystem* effect = Make("Effect");
    effect->emissionRate = 33.0f;
    effect->transform()->SetLocalPosition({1, 2, 3});
    ParticleSystem* child = Make("Trail", effect->transform());
    // The source is playing and has live particles when it is copied, so the checks for a stopped,
    // empty copy mean something.
    effect->Play();
    Frames(3);
    GameObject* holder = e.scene().CreateGameObject("Holder");
    holder->transform()->SetPosition({10, 0, 0});

    ParticleSystem* placed = ParticleSystem::Instantiate(*effect, Vector3{5, 5, 5}, Quaternion::Euler(0, 90, 0), holder->transform());
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(placed, effect);
    EXPECT_EQ(placed->emissionRate, 33.0f);
    EXPECT_FALSE(placed->isPlaying());
    EXPECT_EQ(placed->particleCount(), 0);
    EXPECT_EQ(placed->transform()->parent(), holder->transform());
    EXPECT_NEAR(placed->transform()->position().x, 5.0f, 1e-5f);
    // The placement is in world space: x = 5 under a holder at x = 10 gives a local x of -5.
    EXPECT_NEAR(placed->transform()->localPosition().x, -5.0f, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(placed->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.05f);
    ASSERT_EQ(placed->transform()->childCount(), 1);
    EXPECT_NE(placed->transform()->GetChild(0)->gameObject()->GetComponent<ParticleSystem>(), child);

    // With a parent but no placement the copy keeps the source's local position, now measured from
    // the holder. Without a parent, local and world position are the same.
    ParticleSystem* local = ParticleSystem::Instantiate(*effect, holder->transform());
    EXPECT_EQ(local->transform()->localPosition(), (Vector3{1, 2, 3}));
    ParticleSystem* atRoot = ParticleSystem::Instantiate(*effect);
    EXPECT_EQ(atRoot->transform()->parent(), nullptr);
    EXPECT_EQ(atRoot->transform()->position(), (Vector3{1, 2, 3}));
}

TEST_F(ParticlesTest, ACopyOfTheSecondSystemOnAnObjectIsTheCopysSecondSystem) {
    GameObject* go = e.scene().CreateGameObject("Two");
    auto* first = go->AddComponent<ParticleSystem>();
    auto* second = go->AddComponent<ParticleSystem>();
    first->emissionRate = 1.0f;
    second->emissionRate = 2.0f;
    // Both systems have the same type, so looking the copy up by type alone could return the first
    // one; the rates 1 and 2 tell them apart.
    ParticleSystem* copy = ParticleSystem::Instantiate(*second);
    EXPECT_EQ(copy->emissionRate, 2.0f);
    EXPECT_NE(copy->gameObject(), go);
}

}  // namespace
