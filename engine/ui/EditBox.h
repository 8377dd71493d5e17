// Edit box: a one-field text input on a nine-slice background. Tapping it
// opens the platform keyboard (a hook the back end installs); the text typed
// arrives through typeText / deleteBackward / pressReturn, which tests call
// directly to type into the box.
//
// The maximum length counts characters (UTF-8 code points), not bytes; typed
// text and setText are cut to it. The input mode filters what typing can
// add: decimal keeps digits and '.', numeric and phone keep digits (and
// "+-*#" for phones), e-mail, URL and single-line drop line breaks; "any"
// keeps everything. A password flag shows one bullet per character.
//
// At most one box is edited at a time (EditBox::editing()). The delegate is
// held weakly (see WeakListener).
#pragma once

#include <functional>
#include <string>

#include "engine/ui/ControlButton.h"
#include "engine/ui/ScrollView.h"

namespace engine {

class EditBox;
class LabelTTF;
class Scale9Sprite;

enum class EditBoxInputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
enum class EditBoxInputFlag { NONE, PASSWORD, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE, INITIAL_CAPS_ALL };
enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO };

class EditBoxDelegate : public WeakListener {
public:
    virtual void editBoxEditingDidBegin(EditBox* box) {}
    virtual void editBoxEditingDidEnd(EditBox* box) {}
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {}
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public ControlButton {
public:
    // A missing background gives an empty one. Answers null for a size
    // without area.
    static EditBox* create(const Size& size, Scale9Sprite* normalBackground, Scale9Sprite* pressedBackground = nullptr,
                           Scale9Sprite* disabledBackground = nullptr);
    EditBox();
    ~EditBox() override;
    virtual bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalBackground);

    // ---- text ----
    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    void setFont(const std::string& fontName, float fontSize);
    void setFontName(const std::string& fontName);
    void setFontSize(float fontSize);
    void setFontColor(const Color3B& color);
    const std::string& getFontName() const { return m_fontName; }
    float getFontSize() const { return m_fontSize; }
    const Color3B& getFontColor() const { return m_fontColor; }

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeHolder; }
    void setPlaceholderFont(const std::string& fontName, float fontSize);
    void setPlaceholderFontName(const std::string& fontName);
    void setPlaceholderFontSize(float fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    float getPlaceholderFontSize() const { return m_placeholderFontSize; }
    const Color3B& getPlaceholderFontColor() const { return m_placeholderColor; }

    void setInputMode(EditBoxInputMode mode) { m_inputMode = mode; }
    EditBoxInputMode getInputMode() const { return m_inputMode; }
    void setInputFlag(EditBoxInputFlag flag);
    EditBoxInputFlag getInputFlag() const { return m_inputFlag; }
    void setReturnType(KeyboardReturnType type) { m_returnType = type; }
    KeyboardReturnType getReturnType() const { return m_returnType; }
    // Characters; 0 or less means no limit.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return m_maxLength; }

    void setDelegate(EditBoxDelegate* delegate) { m_delegate.reset(delegate); }
    EditBoxDelegate* getDelegate() const { return m_delegate.get(); }

    // ---- editing ----
    // Starts editing (tells the delegate and the keyboard hook).
    void openKeyboard();
    // Ends editing (delegate: did end).
    void closeKeyboard();
    bool isEditing() const { return s_editing == this; }
    // The box being edited, or null.
    static EditBox* editing() { return s_editing; }
    // As the keyboard types: starts editing when needed, filters by the
    // input mode, cuts at the maximum length, tells the delegate when the
    // text changed. Answers the text actually added.
    std::string typeText(const std::string& utf8);
    // Removes the last character.
    void deleteBackward();
    // The return key: ends editing, then tells the delegate.
    void pressReturn();

    // Called with (box, true) when a box starts editing and (box, false) when
    // it ends (the platform shows or hides its keyboard). Empty: no hook.
    static void setKeyboardHook(std::function<void(EditBox*, bool)> hook);

    // The label showing the text and the one showing the placeholder.
    LabelTTF* getTextLabel() const { return m_textLabel; }
    LabelTTF* getPlaceholderLabel() const { return m_placeholderLabel; }

    void onExit() override;
    std::string describeSelf() const override;

    // ---- UTF-8 helpers ----
    static int utf8Length(const std::string& text);
    // The first `characters` characters.
    static std::string utf8Prefix(const std::string& text, int characters);

private:
    void onTapped(Ref* sender, ControlEvent event);
    std::string filtered(const std::string& utf8) const;
    std::string limited(const std::string& text) const;
    void refreshLabels();
    void changeText(const std::string& text);

    static EditBox* s_editing;

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 20.0f;
    Color3B m_fontColor = Color3B::white();
    std::string m_placeHolder;
    std::string m_placeholderFontName;
    float m_placeholderFontSize = 20.0f;
    Color3B m_placeholderColor = Color3B(128, 128, 128);
    EditBoxInputMode m_inputMode = EditBoxInputMode::ANY;
    EditBoxInputFlag m_inputFlag = EditBoxInputFlag::NONE;
    KeyboardReturnType m_returnType = KeyboardReturnType::DEFAULT;
    int m_maxLength = 0;
    ListenerRef<EditBoxDelegate> m_delegate;
    LabelTTF* m_textLabel = nullptr;         // child
    LabelTTF* m_placeholderLabel = nullptr;  // child
};

}  // namespace engine
