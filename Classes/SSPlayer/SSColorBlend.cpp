/*
 * Computes a sprite's colour blend in two forms, plain C++ and GLSL source text. Both weight the
 * vertex colour by its alpha, pick a formula by selector, keep the texel's alpha and scale by a
 * global alpha, so a formula changed in one has to change in the other. A converter unpacks ARGB
 * integers into the float channels the C++ form takes.
 */
#include "SSPlayer/SSColorBlend.h"

#include <algorithm>

namespace ssba {

namespace {
// A NaN comes out as 0, because std::max keeps its first argument when the comparison fails.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
}  // namespace

RGBA colorBlend(const RGBA& p, const RGBA& c, int selector, float uAlpha) {
    const float a = c.a;
    const float br = c.r * a, bg = c.g * a, bb = c.b * a;
    RGBA out;
    switch (selector) {
        case kBlendMultiply:
            // With p.r 0.8, c.r 0.5 and a 0.5, br is 0.25 and the result is 0.4 + 0.2 = 0.6.
            out.r = p.r * (1 - a) + p.r * br;
            out.g = p.g * (1 - a) + p.g * bg;
            out.b = p.b * (1 - a) + p.b * bb;
            break;
        case kBlendAdd:
            out.r = p.r + br;
            out.g = p.g + bg;
            out.b = p.b + bb;
            break;
        case kBlendSubtract:
            out.r = p.r - br;
            out.g = p.g - bg;
            out.b = p.b - bb;
            break;
        case kBlendMix:
        default:
            out.r = p.r * (1 - a) + br;
            out.g = p.g * (1 - a) + bg;
            out.b = p.b * (1 - a) + bb;
            break;
    }
    out.a = p.a;
    // Clamping waits until after uAlpha: an added 0.8 + 0.6 = 1.4 at uAlpha 0.5 gives 0.7, where
    // clamping first would give 0.5.
    out.r = clamp01(out.r * uAlpha);
    out.g = clamp01(out.g * uAlpha);
    out.b = clamp01(out.b * uAlpha);
    out.a = clamp01(out.a * uAlpha);
    return out;
}

RGBA rgbaFromArgb(unsigned argb) {
    RGBA c;
    c.a = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
    c.r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(argb & 0xFF) / 255.0f;
    return c;
}

const char* const kColorBlendVertexShader =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_mvpMatrix;\n"
    "varying lowp vec4 v_fragmentColor;\n"
    "varying mediump vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = u_mvpMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// The selector literals repeat the ColorBlendFunc values by hand, so renumbering the enum means
// editing them here too.
const char* const kColorBlendFragmentShader =
    "precision lowp float;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "uniform int u_selector;\n"
    "uniform float u_alpha;\n"
    "void main() {\n"
    "    vec4 p = texture2D(u_texture, v_texCoord);\n"
    "    vec4 c = v_fragmentColor;\n"
    "    float a = c.a;\n"
    "    vec3 b = c.rgb * a;\n"
    "    vec3 rgb;\n"
    "    if (u_selector == 1) {\n"
    "        rgb = p.rgb * (1.0 - a) + p.rgb * b;\n"
    "    } else if (u_selector == 2) {\n"
    "        rgb = p.rgb + b;\n"
    "    } else if (u_selector == 3) {\n"
    "        rgb = p.rgb - b;\n"
    "    } else {\n"
    "        rgb = p.rgb * (1.0 - a) + b;\n"
    "    }\n"
    "    gl_FragColor = vec4(rgb, p.a) * u_alpha;\n"
    "}\n";

}  // namespace ssba
