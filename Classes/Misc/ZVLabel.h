// The text label of every screen: one font, white text with a black outline.
#pragma once

#include <string>

#include "engine/text/LabelTTF.h"

class ZVLabel : public engine::LabelTTF {
public:
    // Font Constants::FONT_RODIN_NTLG_PRO_EB at `fontSize`, sized to the text,
    // centred horizontally, top-aligned.
    static ZVLabel* create(const std::string& text, float fontSize);

    // The engine initialiser, then white text and a black outline of width
    // misc::getScreenRate(2).
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const engine::Size& dimensions, engine::TextHAlignment hAlignment,
                        engine::TextVAlignment vAlignment) override;
};
