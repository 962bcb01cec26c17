// The slide rules over casts given as each piece's nearest contact: where a push ends, and that
// the one-pass answer the grid search uses is the leave test's answer at every distance.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "puzzle/slide_rules.h"

namespace {

using Contacts = std::vector<std::optional<float>>;

// A cast that reports the piece's contact when it lies within the reach.
auto CastOver(const Contacts& contacts) {
    return [&contacts](int piece, float reach, float& contact) {
        const std::optional<float>& c = contacts[static_cast<std::size_t>(piece)];
        if (!c || *c > reach) return false;
        contact = *c;
        return true;
    };
}

TEST(SlideRules, APushStopsShortOfTheNearestContactAndLeavesOnlyWhenNothingIsWithinReach) {
    struct Case {
        const char* name;
        Contacts contacts;
        float want;
        float distance;  // where the push ends
        int stopper;
        bool leaves;
    };
    // A push stops 0.01 short of what it meets; a block leaves when nothing lies within 20 units.
    const Case cases[] = {
        {"nothing met", {std::nullopt, std::nullopt}, 3, 3, -1, true},
        {"the nearest of two pieces' contacts", {2.5f, 1.5f}, 3, 1.49f, 1, false},
        {"a contact beyond the step is not met", {4}, 3, 3, -1, false},
        {"a contact exactly at the step is not met", {3}, 3, 3, -1, false},
        {"touching: no way back", {0.004f}, 3, 0, 0, false},
        {"a contact at the stop gap: no way forward", {0.01f}, 3, 0, 0, false},
        {"a contact well within the leave distance keeps it", {19.5f}, 1, 1, -1, false},
        {"a contact at the leave distance keeps it", {20}, 1, 1, -1, false},
        {"one beyond it lets it leave", {20.5f}, 1, 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int pieces = static_cast<int>(c.contacts.size());
        const puzzle::SlideStep<float> step = puzzle::SlideDistance(pieces, c.want, CastOver(c.contacts));
        EXPECT_FLOAT_EQ(step.distance, c.distance);
        EXPECT_EQ(step.stopper, c.stopper);
        EXPECT_EQ(puzzle::CanLeave<float>(pieces, CastOver(c.contacts)), c.leaves);
        puzzle::SlideStep<float> unlimited;
        EXPECT_EQ(puzzle::LeavesElseSlides(pieces, CastOver(c.contacts), unlimited), c.leaves);
    }
}

}  // namespace
