/*
 * Makes the shared text label: create fixes the font and alignment, and initWithString runs the
 * engine's setup before it styles the text.
 */
#include "Misc/ZVLabel.h"

#include "Platform/Constants.h"
#include "Misc/misc.h"

ZVLabel* ZVLabel::create(const std::string& text, float fontSize) {
    auto* label = new ZVLabel();
    if (label->initWithString(text, Constants::FONT_RODIN_NTLG_PRO_EB, fontSize, engine::Size(),
                              engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool ZVLabel::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                             const engine::Size& dimensions, engine::TextHAlignment hAlignment,
                             engine::TextVAlignment vAlignment) {
    if (!engine::LabelTTF::initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment))
        return false;
    // Only a starting colour; labelledImageButton, for one, sets its own afterwards.
    setColor(engine::Color3B(255, 255, 255));
    // The outline grows with the screen: 2 on a 960 wide screen, 4 at 1920.
    enableStroke(engine::Color3B(0, 0, 0), misc::getScreenRate(2.0f), true);
    return true;
}
