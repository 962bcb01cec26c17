// Particle helpers: null-safe play and stop (clearing by default, children by default), and
// ParticleData playing its effect or a clone that is placed, played and destroyed after its
// lifetime; without an effect, the error and nothing played.
#include "toolkit/particle_helpers.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::ParticleSystem;
using engine::ParticleSystemStopBehavior;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;
using toolkit::ParticleData;
using toolkit::ParticleSystemExtensions;

// The fixture gives each test its own engine with a parent system and a child system under it, so
// a call that reaches the children can be told from one that does not. Both emit 60 particles a
// second, which at 60 frames a second is one particle per system per frame.
class ParticleHelpersTest : public ::testing::Test {
protected:
    ParticleHelpersTest() {
        effect = e.scene().CreateGameObject("Smoke")->AddComponent<ParticleSystem>();
        effect->emissionRate = 60.0f;
        // A position away from the origin lets the placement tests tell a kept local position from
        // one reset to zero.
        effect->transform()->SetLocalPosition({1, 1, 1});
        child = e.scene().CreateGameObject("Embers", effect->transform())->AddComponent<ParticleSystem>();
        child->emissionRate = 60.0f;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }
    // The engine is declared first because the constructor body builds both systems in its scene.
    // The two pointers do not notice when their object is destroyed, so a test that needs to know
    // holds a Ref instead.
    engine::Engine e;
    ParticleSystem* effect = nullptr;
    ParticleSystem* child = nullptr;
};

TEST_F(ParticleHelpersTest, SafePlayAndStopActWithChildrenAndClearByDefault) {
    ParticleSystemExtensions::SafePlay(effect);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    // The child must have live particles before the stop; otherwise the zero counts below would
    // hold even if nothing were cleared.
    Frames(5);
    ASSERT_GT(child->particleCount(), 0);
    ParticleSystemExtensions::SafeStop(effect);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_EQ(effect->particleCount(), 0);
    EXPECT_EQ(child->particleCount(), 0);

    // With false as second argument only the parent starts. The child was stopped above and stays
    // stopped.
    ParticleSystemExtensions::SafePlay(effect, false);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    Frames(5);
    // StopEmitting ends emission but removes nothing: five frames at one particle each leave the
    // count at 5.
    ParticleSystemExtensions::SafeStop(effect, false, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(effect->isEmitting());
    EXPECT_EQ(effect->particleCount(), 5) << "the particles alive live on";
}

TEST_F(ParticleHelpersTest, SafeFormsDoNothingOnAMissingSystem) {
    // The Ref is taken while the system still exists. Destroy takes effect at the end of a frame,
    // so the step below is needed before the reference counts as missing.
    Ref<ParticleSystem> gone(effect);
    engine::Object::Destroy(effect->gameObject());
    e.Step();
    EXPECT_NO_THROW({
        ParticleSystemExtensions::SafePlay(gone);
        ParticleSystemExtensions::SafeStop(gone);
        ParticleSystemExtensions::SafePlay(Ref<ParticleSystem>(), false);
    });
    // The safe forms are silent as well as harmless: a missing system leaves no log entry, unlike
    // ParticleData without an effect.
    EXPECT_TRUE(e.log().Entries().empty());
}

TEST_F(ParticleHelpersTest, PlayPlaysTheEffectItself) {
    ParticleData data{effect, 2.0f};
    data.Play();
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(child->isPlaying());
}

TEST_F(ParticleHelpersTest, CreateAndPlayReturnsAPlayingCloneDestroyedAfterItsLifetime) {
    GameObject* holder = e.scene().CreateGameObject("Holder");
    holder->transform()->SetPosition({0, 5, 0});
    ParticleData data{effect, 2.0f};
    // The placement is in world space even with a parent given. Under a holder at (0, 5, 0), world
    // (3, 0, 0) is local (3, -5, 0); taken as local, it would put the clone at world (3, 5, 0).
    ParticleSystem* clone = data.CreateAndPlay(Vector3{3, 0, 0}, Quaternion::Euler(0, 90, 0), holder->transform());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, effect);
    EXPECT_TRUE(clone->isPlaying());
    EXPECT_FALSE(effect->isPlaying()) << "the effect itself is left alone";
    EXPECT_EQ(clone->transform()->parent(), holder->transform());
    EXPECT_EQ(clone->transform()->position(), (Vector3{3, 0, 0}));
    ParticleSystem* cloneChild = clone->transform()->GetChild(0)->gameObject()->GetComponent<ParticleSystem>();
    EXPECT_TRUE(cloneChild->isPlaying()) << "played with its children";

    // Two seconds are 120 frames: alive through frame 119, gone at the end of frame 120.
    Ref<ParticleSystem> watch(clone);
    for (int frame = 1; frame < 120; ++frame) {
        e.Step();
        ASSERT_TRUE(watch.alive()) << "destroyed early, in frame " << frame;
    }
    e.Step();
    EXPECT_FALSE(watch.alive());
    EXPECT_TRUE(effect->IsAlive());
}

// Without a placement the clone copies the effect's local position, not its world position. Under
// the holder, local (1, 1, 1) is world (1, 6, 1); at the root, local and world agree.
TEST_F(ParticleHelpersTest, CreateAndPlayWithoutPlacementKeepsTheEffectsLocalPlacement) {
    GameObject* holder = e.scene().CreateGameObject("Holder");
    holder->transform()->SetPosition({0, 5, 0});
    ParticleData data{effect, 1.0f};
    ParticleSystem* under = data.CreateAndPlay(holder->transform());
    EXPECT_EQ(under->transform()->parent(), holder->transform());
    EXPECT_EQ(under->transform()->localPosition(), (Vector3{1, 1, 1}));
    ParticleSystem* atRoot = data.CreateAndPlay();
    EXPECT_EQ(atRoot->transform()->parent(), nullptr);
    EXPECT_EQ(atRoot->transform()->position(), (Vector3{1, 1, 1}));
    ParticleSystem* placedAtRoot = data.CreateAndPlay(Vector3{0, 0, 9}, Quaternion::identity());
    EXPECT_EQ(placedAtRoot->transform()->parent(), nullptr);
    EXPECT_EQ(placedAtRoot->transform()->position(), (Vector3{0, 0, 9}));
    EXPECT_TRUE(atRoot->isPlaying());
}

TEST_F(ParticleHelpersTest, ACloneOfATemplateEffectComesIntoTheRunningScene) {
    // The template store is separate from the running scene, so a clone left in the store would
    // fail the scene check. The particles counted after three frames show that the clone is also
    // being stepped.
    auto* stored = e.templates().CreateGameObject("Spark")->AddComponent<ParticleSystem>();
    stored->emissionRate = 60.0f;
    ParticleData data{stored, 0.5f};
    ParticleSystem* clone = data.CreateAndPlay();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->gameObject()->scene(), &e.scene());
    Frames(3);
    EXPECT_GT(clone->particleCount(), 0);
}

TEST_F(ParticleHelpersTest, WithoutAnEffectEachFormLogsTheErrorAndPlaysNothing) {
    ParticleData empty;
    empty.Play();
    EXPECT_EQ(empty.CreateAndPlay(), nullptr);
    EXPECT_EQ(empty.CreateAndPlay(Vector3{}, Quaternion::identity()), nullptr);
    // One error for each of the three calls above, Play included.
    ASSERT_EQ(e.log().Entries().size(), 3u);
    for (const auto& line : e.log().Entries()) {
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_EQ(line.text, "Particle effect has not been assigned");
    }
    // An effect destroyed since it was assigned counts as not assigned.
    ParticleData stale{effect, 1.0f};
    // The data still holds its reference, but after the step that reference is dead, so the call
    // takes the same path as an unassigned effect and adds the fourth error.
    engine::Object::Destroy(effect->gameObject());
    e.Step();
    EXPECT_EQ(stale.CreateAndPlay(), nullptr);
    EXPECT_EQ(e.log().Entries().size(), 4u);
}

}  // namespace
