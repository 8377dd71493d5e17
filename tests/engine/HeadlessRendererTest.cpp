// The recording renderer and the shader program registry.
#include <gtest/gtest.h>

#include "engine/render/RecordingRenderer.h"
#include "engine/render/ShaderProgram.h"

using namespace engine;

// Draws one quad inside two nested scissors and checks the recorded command, which holds final
// world positions and the clip in force at the time of the draw.
TEST(HeadlessRenderer, RecordsWorldPositionsBlendProgramAndNestedScissors) {
    RecordingRenderer r;
    r.beginFrame();
    V3F_C4B_T2F_Quad quad;
    quad.bl.vertices = Vertex3F(0, 0);
    quad.br.vertices = Vertex3F(10, 0);
    quad.tl.vertices = Vertex3F(0, 5);
    quad.tr.vertices = Vertex3F(10, 5);
    quad.tr.colors = Color4B(1, 2, 3, 4);
    Uniforms uniforms;
    uniforms.setInt("u_selector", 2);
    r.pushScissor(Rect(0, 0, 100, 100));
    // Nested scissors intersect: 0 to 100 and 50 to 150 share only 50 to 100 on each axis, which
    // leaves a 50x50 area.
    r.pushScissor(Rect(50, 50, 100, 100));
    // The transform doubles and then shifts x by 100, so corner (0, 0) lands on (100, 0) and
    // corner (10, 5) on (120, 10).
    r.drawQuads(nullptr, &quad, 1, AffineTransform::make(2, 0, 0, 2, 100, 0), BlendFunc::additive(), nullptr,
                uniforms);
    r.popScissor();
    r.popScissor();
    r.endFrame();

    auto draws = r.drawCommands();
    ASSERT_EQ(draws.size(), 1u);
    const auto& d = draws[0];
    // The call named no program, so the textured default was recorded.
    EXPECT_EQ(d.program, ShaderProgram::kPositionTextureColor);
    EXPECT_EQ(d.blend, BlendFunc::additive());
    EXPECT_EQ(d.uniforms.ints.at("u_selector"), 2);
    ASSERT_EQ(d.positions.size(), 4u);  // bl, br, tl, tr
    EXPECT_EQ(d.positions[0], Vec2(100, 0));
    EXPECT_EQ(d.positions[3], Vec2(120, 10));
    EXPECT_EQ(d.colors[3], Color4B(1, 2, 3, 4));
    EXPECT_TRUE(d.scissorEnabled);
    EXPECT_EQ(d.scissor, Rect(50, 50, 50, 50));
    // Two pushes, one draw and two pops are recorded, while the frame's begin and end add no
    // command.
    EXPECT_EQ(r.commands().size(), 5u);

    r.beginFrame();  // a new frame starts empty
    EXPECT_TRUE(r.commands().empty());
    // The count is still 1 because a frame is counted when it ends, not when it begins.
    EXPECT_EQ(r.frameCount(), 1);
}

TEST(HeadlessRenderer, StandardProgramsAndUniformNames) {
    ASSERT_NE(ShaderProgram::getProgram(ShaderProgram::kPositionTextureColor), nullptr);
    ASSERT_NE(ShaderProgram::getProgram(ShaderProgram::kPositionColor), nullptr);
    EXPECT_EQ(ShaderProgram::getProgram("missing"), nullptr);
    EXPECT_EQ(ShaderProgram::getProgram(ShaderProgram::kPositionTextureColor)->getAttributes().at("a_texCoord"),
              ShaderProgram::kVertexAttribTexCoords);

    auto* custom = ShaderProgram::create("ColorBlend", "uniform mat4 u_mvpMatrix;\nvoid main() {}",
                                         "uniform lowp int u_selector;\nuniform lowp float u_alpha;\n"
                                         "// a note about a uniform\nvoid main() {}");
    // Uniform names are read from the declarations in the source, past precision and type. The
    // word "uniform" in the source's comment must not produce a name.
    EXPECT_TRUE(custom->hasUniform("u_selector"));
    EXPECT_TRUE(custom->hasUniform("u_alpha"));
    EXPECT_FALSE(custom->hasUniform("a"));
    ShaderProgram::addProgram(custom, "ColorBlend");
    // Draining the pool drops the reference from create, so the program survives only because the
    // registry holds its own.
    AutoreleasePool::getInstance()->clear();
    ASSERT_EQ(ShaderProgram::getProgram("ColorBlend"), custom);
    custom->setUniformFloat("u_alpha", 0.5f);
    EXPECT_FLOAT_EQ(custom->getUniforms().floats.at("u_alpha"), 0.5f);
    ShaderProgram::removeProgram("ColorBlend");
    EXPECT_EQ(ShaderProgram::getProgram("ColorBlend"), nullptr);
}
