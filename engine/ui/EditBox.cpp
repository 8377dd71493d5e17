#include "engine/ui/EditBox.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

namespace {

std::function<void(EditBox*, bool)>& keyboardHook() {
    static std::function<void(EditBox*, bool)> hook;
    return hook;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Splits UTF-8 text into characters; broken sequences are dropped.
template <class F>
void forEachCharacter(const std::string& text, F f) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool ok = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k)
            ok = isContinuation(static_cast<unsigned char>(text[i + k]));
        if (!ok) {
            ++i;
            continue;
        }
        f(text.substr(i, length));
        i += length;
    }
}

const char* kBullet = "\xE2\x97\x8F";  // U+25CF

}  // namespace

EditBox* EditBox::s_editing = nullptr;

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalBackground, Scale9Sprite* pressedBackground,
                         Scale9Sprite* disabledBackground) {
    EditBox* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, normalBackground)) {
        box->autorelease();
        if (pressedBackground) box->setBackgroundSpriteForState(pressedBackground, ControlState::HIGHLIGHTED);
        if (disabledBackground) box->setBackgroundSpriteForState(disabledBackground, ControlState::DISABLED);
        return box;
    }
    delete box;
    return nullptr;
}

EditBox::EditBox() = default;

EditBox::~EditBox() {
    if (s_editing == this) s_editing = nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalBackground) {
    if (size.width <= 0.0f || size.height <= 0.0f) return false;
    if (!normalBackground) normalBackground = Scale9Sprite::create();
    if (!normalBackground || !initWithBackgroundSprite(normalBackground)) return false;
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    m_textLabel = LabelTTF::create("", m_fontName, m_fontSize);
    m_placeholderLabel = LabelTTF::create("", m_placeholderFontName, m_placeholderFontSize);
    if (!m_textLabel || !m_placeholderLabel) return false;
    Node::addChild(m_textLabel, 1);
    Node::addChild(m_placeholderLabel, 1);
    addTargetWithActionForControlEvents(this, cccontrol_selector(&EditBox::onTapped), ControlEvent::TOUCH_UP_INSIDE);
    refreshLabels();
    return true;
}

// ---- text and looks ----

void EditBox::setText(const std::string& text) {
    std::string clean;
    forEachCharacter(text, [&clean](const std::string& c) { clean += c; });
    m_text = limited(clean);
    refreshLabels();
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    m_fontName = fontName;
    m_fontSize = fontSize;
    if (m_textLabel) {
        m_textLabel->setFontName(fontName);
        m_textLabel->setFontSize(fontSize);
    }
    refreshLabels();
}

void EditBox::setFontName(const std::string& fontName) { setFont(fontName, m_fontSize); }
void EditBox::setFontSize(float fontSize) { setFont(m_fontName, fontSize); }

void EditBox::setFontColor(const Color3B& color) {
    m_fontColor = color;
    refreshLabels();
}

void EditBox::setPlaceHolder(const std::string& text) {
    m_placeHolder = text;
    refreshLabels();
}

void EditBox::setPlaceholderFont(const std::string& fontName, float fontSize) {
    m_placeholderFontName = fontName;
    m_placeholderFontSize = fontSize;
    if (m_placeholderLabel) {
        m_placeholderLabel->setFontName(fontName);
        m_placeholderLabel->setFontSize(fontSize);
    }
    refreshLabels();
}

void EditBox::setPlaceholderFontName(const std::string& fontName) {
    setPlaceholderFont(fontName, m_placeholderFontSize);
}
void EditBox::setPlaceholderFontSize(float fontSize) { setPlaceholderFont(m_placeholderFontName, fontSize); }

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    m_placeholderColor = color;
    refreshLabels();
}

void EditBox::setInputFlag(EditBoxInputFlag flag) {
    m_inputFlag = flag;
    refreshLabels();
}

void EditBox::setMaxLength(int maxLength) { m_maxLength = maxLength; }

void EditBox::refreshLabels() {
    if (!m_textLabel || !m_placeholderLabel) return;
    std::string shown = m_text;
    if (m_inputFlag == EditBoxInputFlag::PASSWORD) {
        shown.clear();
        for (int i = utf8Length(m_text); i > 0; --i) shown += kBullet;
    }
    m_textLabel->setString(shown);
    m_textLabel->setColor(m_fontColor);
    m_placeholderLabel->setString(m_placeHolder);
    m_placeholderLabel->setColor(m_placeholderColor);
    m_textLabel->setVisible(!m_text.empty());
    m_placeholderLabel->setVisible(m_text.empty() && !m_placeHolder.empty());
    // Left-aligned, vertically centred, with a small margin.
    const Size& size = getContentSize();
    const float margin = 8.0f;
    for (LabelTTF* label : {m_textLabel, m_placeholderLabel}) {
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        label->setPosition(Vec2(margin, size.height * 0.5f));
    }
}

// ---- editing ----

void EditBox::setKeyboardHook(std::function<void(EditBox*, bool)> hook) { keyboardHook() = std::move(hook); }

void EditBox::onTapped(Ref* sender, ControlEvent event) { openKeyboard(); }

void EditBox::openKeyboard() {
    if (s_editing == this) return;
    if (s_editing) s_editing->closeKeyboard();
    s_editing = this;
    retain();
    if (keyboardHook()) keyboardHook()(this, true);
    if (EditBoxDelegate* delegate = m_delegate.get()) delegate->editBoxEditingDidBegin(this);
    release();
}

void EditBox::closeKeyboard() {
    if (s_editing != this) return;
    s_editing = nullptr;
    retain();
    if (keyboardHook()) keyboardHook()(this, false);
    if (EditBoxDelegate* delegate = m_delegate.get()) delegate->editBoxEditingDidEnd(this);
    release();
}

std::string EditBox::filtered(const std::string& utf8) const {
    std::string out;
    forEachCharacter(utf8, [this, &out](const std::string& c) {
        bool lineBreak = c == "\n" || c == "\r";
        switch (m_inputMode) {
            case EditBoxInputMode::ANY:
                out += c;
                break;
            case EditBoxInputMode::DECIMAL:
                if ((c[0] >= '0' && c[0] <= '9' && c.size() == 1) || c == ".") out += c;
                break;
            case EditBoxInputMode::NUMERIC:
                if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') out += c;
                break;
            case EditBoxInputMode::PHONE_NUMBER:
                if (c.size() == 1 && ((c[0] >= '0' && c[0] <= '9') || std::string("+-*#").find(c[0]) != std::string::npos))
                    out += c;
                break;
            case EditBoxInputMode::EMAIL_ADDRESS:
            case EditBoxInputMode::URL:
            case EditBoxInputMode::SINGLE_LINE:
                if (!lineBreak) out += c;
                break;
        }
    });
    return out;
}

std::string EditBox::limited(const std::string& text) const {
    if (m_maxLength <= 0) return text;
    return utf8Prefix(text, m_maxLength);
}

void EditBox::changeText(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    refreshLabels();
    retain();
    if (EditBoxDelegate* delegate = m_delegate.get()) delegate->editBoxTextChanged(this, m_text);
    release();
}

std::string EditBox::typeText(const std::string& utf8) {
    if (!isEditing()) openKeyboard();
    std::string before = m_text;
    std::string next = limited(m_text + filtered(utf8));
    changeText(next);
    return next.substr(before.size());
}

void EditBox::deleteBackward() {
    if (!isEditing()) openKeyboard();
    int length = utf8Length(m_text);
    if (length == 0) return;
    changeText(utf8Prefix(m_text, length - 1));
}

void EditBox::pressReturn() {
    retain();
    closeKeyboard();
    if (EditBoxDelegate* delegate = m_delegate.get()) delegate->editBoxReturn(this);
    release();
}

void EditBox::onExit() {
    if (s_editing == this) closeKeyboard();
    ControlButton::onExit();
}

std::string EditBox::describeSelf() const {
    std::string out = "text=\"" + m_text + "\"";
    if (!m_placeHolder.empty()) out += " placeholder=\"" + m_placeHolder + "\"";
    return out;
}

// ---- UTF-8 ----

int EditBox::utf8Length(const std::string& text) {
    int count = 0;
    forEachCharacter(text, [&count](const std::string&) { ++count; });
    return count;
}

std::string EditBox::utf8Prefix(const std::string& text, int characters) {
    std::string out;
    int count = 0;
    forEachCharacter(text, [&](const std::string& c) {
        if (count < characters) out += c;
        ++count;
    });
    return out;
}

}  // namespace engine
