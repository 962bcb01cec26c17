// Tests of the inspector attributes: the data each one carries and its defaults (note the two
// different defaults of GroupAttribute), and reading them back through a field table.

#include "toolkit/attributes.h"

#include <gtest/gtest.h>

#include "engine/core/property_attribute.h"

namespace {

using namespace toolkit;

// The two limits travel as one Vector2, the lower one first. Reading them back unchanged shows
// that the attribute only stores them.
TEST(Attributes, ClampCarriesItsLimitsAsGiven) {
    ClampAttribute c(-2.5f, 10);
    EXPECT_EQ(c.ClampLimits(), (engine::Vector2{-2.5f, 10}));
}

TEST(Attributes, CustomHeaderIsNoTitleUnlessSaidSo) {
    CustomHeaderAttribute plain("Heading");
    CustomHeaderAttribute title("Title", true);
    EXPECT_EQ(plain.Name(), "Heading");
    EXPECT_FALSE(plain.IsTitle());
    EXPECT_EQ(title.Name(), "Title");
    EXPECT_TRUE(title.IsTitle());
}

TEST(Attributes, GroupDefaultsDifferBetweenItsConstructors) {
    GroupAttribute empty;
    EXPECT_EQ(empty.PrefixText(), "");
    EXPECT_FALSE(empty.OnlyShowPrefixIfNotExpanded());
    // Giving a prefix also turns the flag on, so whoever wants the prefix shown in both states has
    // to pass false explicitly, as in the last case.
    GroupAttribute named("Prefix");
    EXPECT_EQ(named.PrefixText(), "Prefix");
    EXPECT_TRUE(named.OnlyShowPrefixIfNotExpanded());
    GroupAttribute explicitFalse("Prefix", false);
    EXPECT_FALSE(explicitFalse.OnlyShowPrefixIfNotExpanded());
}

TEST(Attributes, MultilineHasThreeLinesByDefault) {
    EXPECT_EQ(MultilineCustom().Lines(), 3);
    EXPECT_EQ(MultilineCustom(8).Lines(), 8);
}

TEST(Attributes, AFieldTableHandsBackEachFieldsMarkers) {
    const engine::FieldTable table{
        engine::Field("speed", ClampAttribute(0, 5), CustomHeaderAttribute("Motion")),
        engine::Field("notes", MultilineCustom(5), ReadOnlyAttribute()),
        engine::Field("targetTag", TagAttribute()),
        engine::Field("plain"),
    };
    // Points into the table, so it is valid only as long as the table is.
    const engine::FieldDescription* speed = engine::FindField(table, "speed");
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(speed->Get<ClampAttribute>(), nullptr);
    EXPECT_EQ(speed->Get<ClampAttribute>()->ClampLimits().y, 5);
    EXPECT_EQ(speed->Get<CustomHeaderAttribute>()->Name(), "Motion");
    // Get searches by attribute type and gives null when the field has no such marker.
    EXPECT_EQ(speed->Get<TagAttribute>(), nullptr);
    EXPECT_EQ(engine::FindField(table, "notes")->Get<MultilineCustom>()->Lines(), 5);
    EXPECT_NE(engine::FindField(table, "notes")->Get<ReadOnlyAttribute>(), nullptr);
    EXPECT_NE(engine::FindField(table, "targetTag")->Get<TagAttribute>(), nullptr);
    // A field without markers is still found, with an empty attribute list; only an unknown name,
    // as on the next line, gives null.
    EXPECT_TRUE(engine::FindField(table, "plain")->attributes.empty());
    EXPECT_EQ(engine::FindField(table, "missing"), nullptr);
}

}  // namespace
