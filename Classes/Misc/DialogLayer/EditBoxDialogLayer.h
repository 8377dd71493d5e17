// The dialog with one or two text input fields; its callbacks receive the
// typed text as an engine string.
#pragma once

#include <string>

#include "Misc/DialogLayer/DialogLayer.h"

namespace engine {
class EditBox;
}

class EditBoxDialogLayer : public DialogLayer {
public:
    static constexpr const char* kBackgroundPicture = "bic/dialog/bg.png";
    static constexpr const char* kEditBoxPicture = "bic/misc/window/editboxbg.png";
    static constexpr const char* kFormBoxPicture = "bic/dialog/form_box.png";
    static constexpr const char* kSendButtonPicture = "bic/dialog/send_btn.png";
    static constexpr int kDefaultMaxLength = 64;
    static constexpr int kCodeMaxLength = 16;
    static constexpr float kPlaceholderFontSize = 32.0f;

    static EditBoxDialogLayer* showEditBoxDialog(const std::string& placeholder, const engine::Vec2& position, int kind,
                                                 engine::Ref* agreeTarget, engine::SEL_CallFuncO agreeSelector,
                                                 engine::Ref* disagreeTarget, engine::SEL_CallFuncO disagreeSelector,
                                                 engine::String* message = nullptr,
                                                 engine::String* backgroundPicture = nullptr, bool closeButton = false);

    ENGINE_CREATE_FUNC(EditBoxDialogLayer)

    // Maximum length (characters) of the main field; answers the dialog.
    EditBoxDialogLayer* setMaxLength(int maxLength);

    void onAgreeButtonClick() override;
    void onDisagreeButtonClick() override;

    engine::EditBox* getEditBox() const { return m_editBox; }
    engine::EditBox* getSecondEditBox() const { return m_secondEditBox; }
    // The text handed to the agree callback: both fields joined when there
    // are two, else the main field.
    std::string getAgreeText() const;
    // Four digits and a month 1 to 12 (one or two digits): what the year and
    // month dialog accepts before it calls back.
    static bool isYearMonth(const std::string& year, const std::string& month);

private:
    // Closes the dialog, then hands `typed` to (target, selector) when both are set.
    void closeAndHandText(const std::string& typed, const engine::WeakRef<engine::Ref>& target,
                          engine::SEL_CallFuncO selector);
    engine::EditBox* makeEditBox(const std::string& picture, const engine::Size& size, const std::string& placeholder);

    engine::EditBox* m_editBox = nullptr;        // child
    engine::EditBox* m_secondEditBox = nullptr;  // child or null
    engine::SEL_CallFuncO m_agreeTextSelector = nullptr;
    engine::SEL_CallFuncO m_disagreeTextSelector = nullptr;
};
