/*
 * Checks the colour blend in three ways: computed results against a table, the unpacking of a
 * packed ARGB colour, and the text of the fragment shader. The table fixes the order of the
 * arithmetic as well as the formulas. The shader is only searched for its declarations, not run,
 * so a change to its formula would not be noticed here.
 */
#include <gtest/gtest.h>

#include "SSPlayer/SSColorBlend.h"

using ssba::RGBA;

TEST(ColorBlend, FormulaTable) {
    struct Case {
        RGBA texel;
        // Its alpha is only the weight a of the blend. The result's alpha is the texel's alpha
        // times the alpha below.
        RGBA color;
        int selector;
        // Applied before the clamp: in the add row with 0.5, red is (0.5 + 1) * 0.5 = 0.75, while
        // clamping first would give 0.5.
        float alpha;
        RGBA expected;
    } cases[] = {
        // Default corner colour (white, alpha 0) leaves the texel unchanged for every selector.
        {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 1, 1, 0}, 0, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 1, 1, 0}, 1, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 1, 1, 0}, 2, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 1, 1, 0}, 3, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        // Mix: p(1-a) + c*a.
        {{0.2f, 0.4f, 0.6f, 1.0f}, {1, 0, 0, 0.5f}, 0, 1.0f, {0.6f, 0.2f, 0.3f, 1.0f}},
        {{0.2f, 0.4f, 0.6f, 0.5f}, {0, 1, 0, 1.0f}, 0, 1.0f, {0.0f, 1.0f, 0.0f, 0.5f}},
        // Multiply: p(1-a) + p*c*a.
        {{0.5f, 0.5f, 0.5f, 1.0f}, {1, 0, 0.5f, 1.0f}, 1, 1.0f, {0.5f, 0.0f, 0.25f, 1.0f}},
        {{0.8f, 0.4f, 0.2f, 1.0f}, {0, 0, 0, 0.5f}, 1, 1.0f, {0.4f, 0.2f, 0.1f, 1.0f}},
        // Add: p + c*a, clamped.
        {{0.5f, 0.2f, 0.9f, 0.7f}, {0.4f, 0.4f, 0.4f, 0.5f}, 2, 1.0f, {0.7f, 0.4f, 1.0f, 0.7f}},
        // Subtract: p - c*a, clamped at 0.
        {{0.5f, 0.2f, 0.9f, 0.7f}, {0.4f, 0.8f, 0.4f, 0.5f}, 3, 1.0f, {0.3f, 0.0f, 0.7f, 0.7f}},
        // u_alpha scales all four channels.
        {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 1, 1, 0}, 0, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}},
        {{0.5f, 0.5f, 0.5f, 1.0f}, {1, 0, 0, 1.0f}, 2, 0.5f, {0.75f, 0.25f, 0.25f, 0.5f}},
        // Unknown selectors draw as mix.
        {{0.2f, 0.4f, 0.6f, 1.0f}, {1, 0, 0, 0.5f}, 7, 1.0f, {0.6f, 0.2f, 0.3f, 1.0f}},
    };
    for (const Case& c : cases) {
        RGBA got = ssba::colorBlend(c.texel, c.color, c.selector, c.alpha);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.selector;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5) << c.selector;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.selector;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5) << c.selector;
    }
}

TEST(ColorBlend, ArgbChannels) {
    // From the top byte down: alpha 0x80 = 128, red 0xFF = 255, green 0x40 = 64, blue 0.
    RGBA c = ssba::rgbaFromArgb(0x80FF4000u);
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 64 / 255.0f, 1e-6);
    EXPECT_EQ(c.b, 0.0f);
}

TEST(ColorBlend, ProgramSourceNamesItsUniforms) {
    std::string fragment = ssba::kColorBlendFragmentShader;
    EXPECT_NE(fragment.find("uniform int u_selector"), std::string::npos);
    EXPECT_NE(fragment.find("uniform float u_alpha"), std::string::npos);
    EXPECT_NE(fragment.find("precision lowp"), std::string::npos);
}
