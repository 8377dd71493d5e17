/*
 * Shows a dialog with one or two text fields and hands what was typed to the pressed button's
 * receiver. showEditBoxDialog builds the fields and buttons by kind, using the button, back-key
 * and scene helpers of DialogLayer. The two click handlers read the fields first and pass the text
 * to closeAndHandText, which removes the dialog before calling the receiver. A second field exists
 * only in the year and month form, and its presence is what switches on joining and checking.
 */
#include "Misc/DialogLayer/EditBoxDialogLayer.h"

#include "Misc/UiKitSupport.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"

engine::EditBox* EditBoxDialogLayer::makeEditBox(const std::string& picture, const engine::Size& size,
                                                 const std::string& placeholder) {
    engine::Scale9Sprite* background = engine::Scale9Sprite::create(picture);
    // A missing picture is only logged; the field is still attempted without a background.
    if (!background) engine::logTag("EditBoxDialogLayer", "picture %s not found", picture.c_str());
    engine::EditBox* box = engine::EditBox::create(size, background);
    if (!box) return nullptr;
    box->setFont(Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(22));
    box->setFontColor(engine::Color3B::black());
    box->setPlaceholderFont(Constants::FONT_RODIN_NTLG_PRO_EB, kPlaceholderFontSize);
    // Uses the button priority, so the field is asked before the layer that swallows touches.
    box->setTouchPriority(kButtonTouchPriority);
    // An empty placeholder is not set at all, which the month field relies on by passing none.
    if (!placeholder.empty()) box->setPlaceHolder(placeholder);
    return box;
}

EditBoxDialogLayer* EditBoxDialogLayer::showEditBoxDialog(const std::string& placeholder, const engine::Vec2& position,
                                                          int kind, engine::Ref* agreeTarget,
                                                          engine::SEL_CallFuncO agreeSelector,
                                                          engine::Ref* disagreeTarget,
                                                          engine::SEL_CallFuncO disagreeSelector,
                                                          engine::String* message, engine::String* backgroundPicture,
                                                          bool closeButton) {
    if (!engine::Director::getInstance()->getRunningScene()) {
        engine::logTag("EditBoxDialogLayer", "no running scene; dialog not shown");
        return nullptr;
    }
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::create();
    if (!dialog) return nullptr;
    dialog->m_kind = kind;
    dialog->ignoreAnchorPointForPosition(false);
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    dialog->setPosition(position);
    dialog->m_agreeTarget.reset(agreeTarget);
    // Only the selectors that take a text are stored. The plain ones of DialogLayer stay null, so
    // its callAgree and callDisagree would do nothing here; both click handlers are overridden to
    // use these instead.
    dialog->m_agreeTextSelector = agreeSelector;
    dialog->m_disagreeTarget.reset(disagreeTarget);
    dialog->m_disagreeTextSelector = disagreeSelector;

    std::string backgroundPath = kBackgroundPicture;
    if (backgroundPicture && !backgroundPicture->getString().empty()) backgroundPath = backgroundPicture->getString();
    engine::Node* background = uikit::pictureOrPlaceholder(
        backgroundPath, engine::Size(misc::getScreenWD(0.6f), misc::getScreenHT(0.6f)));
    // The dialog takes its size from the background, not the other way round, so a different
    // picture moves every field and button placed by fraction.
    const engine::Size size = background->getContentSize();
    dialog->setContentSize(size);
    const engine::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    background->setPosition(centre);
    dialog->addChild(background);
    dialog->m_window = background;
    engine::Node* backdrop =
        uikit::pictureOrPlaceholder(kBackdropPicture, engine::Size(misc::getDisplayWD(), misc::getDisplayHT()));
    backdrop->setPosition(centre);
    // Added after the background, so it needs z -1 to be drawn behind it.
    dialog->addChild(backdrop, -1);
    auto ofDialog = [&size](float x, float y) { return engine::Vec2(size.width * x, size.height * y); };

    engine::Size boxSize;
    // Used only by the single-field kinds. Types 1 and 2 get a quarter of the height fraction of
    // type 0; the year and month fields are sized from the dialog instead.
    switch (misc::getDeviceType()) {
        case 0: boxSize = engine::Size(misc::getScreenWD(0.4f), misc::getScreenHT(0.1f)); break;
        case 1:
        case 2: boxSize = engine::Size(misc::getScreenWD(0.4f), misc::getScreenHT(0.025f)); break;
        default: boxSize = engine::Size(misc::getScreenWD(0.2f), misc::getScreenHT(0.05f)); break;
    }

    // Year and month are separate fields limited to 4 and 2 characters. The limits do not stop
    // short or non-numeric input, which isYearMonth checks on agreeing.
    if (kind == kDialogLayerTypeEditYearMonth) {
        dialog->m_editBox = dialog->makeEditBox(kFormBoxPicture, engine::Size(size.width * 0.18f, size.height * 0.1f), placeholder);
        dialog->m_secondEditBox = dialog->makeEditBox(kFormBoxPicture, engine::Size(size.width * 0.1f, size.height * 0.1f), "");
        if (dialog->m_editBox) {
            dialog->m_editBox->setInputMode(engine::EditBoxInputMode::DECIMAL);
            dialog->m_editBox->setMaxLength(4);
            dialog->m_editBox->setPosition(ofDialog(0.33f, 0.5f));
        }
        if (dialog->m_secondEditBox) {
            dialog->m_secondEditBox->setInputMode(engine::EditBoxInputMode::DECIMAL);
            dialog->m_secondEditBox->setMaxLength(2);
            dialog->m_secondEditBox->setPosition(ofDialog(0.63f, 0.5f));
            // Only the second field is added here; the first is added further down, in one place
            // for every kind.
            dialog->addChild(dialog->m_secondEditBox);
        }
    } else {
        dialog->m_editBox = dialog->makeEditBox(kEditBoxPicture, boxSize, placeholder);
        if (dialog->m_editBox) {
            // Starting values for all single-field kinds. The switch over the kind below must run
            // later, because it replaces some of them.
            dialog->m_editBox->setInputMode(engine::EditBoxInputMode::EMAIL_ADDRESS);
            dialog->m_editBox->setReturnType(engine::KeyboardReturnType::DEFAULT);
            dialog->m_editBox->setMaxLength(kDefaultMaxLength);
            dialog->m_editBox->setPosition(ofDialog(0.5f, 0.6f));
        }
    }

    const engine::Size& bs = background->getContentSize();
    auto ofBackground = [&bs](float x, float y) { return engine::Vec2(bs.width * x, bs.height * y); };
    switch (kind) {
        case kDialogLayerTypeEditSend:
            if (dialog->m_editBox) dialog->m_editBox->setInputMode(engine::EditBoxInputMode::SINGLE_LINE);
            dialog->m_firstButton = dialog->addButton(kSendButtonPicture, Handler::Agree, background, ofBackground(0.5f, 0.15f), 0, false);
            break;
        case kDialogLayerTypeEditYesNo:
            dialog->m_firstButton = dialog->addButton(kAgreeButtonPicture, Handler::Agree, dialog, ofDialog(0.85f, 0.1f), 0, false);
            dialog->m_secondButton = dialog->addButton(kDisagreeButtonPicture, Handler::Disagree, dialog, ofDialog(0.15f, 0.1f), 0, false);
            break;
        case kDialogLayerTypeEditYearMonth:
            dialog->m_firstButton = dialog->addButton(kAgreeButtonPicture, Handler::Agree, dialog, ofDialog(0.7f, 0.35f), 0, false);
            dialog->m_secondButton = dialog->addButton(kDisagreeButtonPicture, Handler::Disagree, dialog, ofDialog(0.3f, 0.35f), 0, false);
            break;
        case kDialogLayerTypeEditCode:
            if (dialog->m_editBox) {
                dialog->m_editBox->setInputMode(engine::EditBoxInputMode::EMAIL_ADDRESS);
                dialog->m_editBox->setMaxLength(kCodeMaxLength);
            }
            dialog->m_firstButton = dialog->addButton(kSendButtonPicture, Handler::Agree, background, ofBackground(0.5f, 0.15f), 0, false);
            break;
        // Unlike the fallback OK of DialogLayer, this one is bound to Agree, so the typed text
        // reaches the agree receiver.
        default:
            dialog->m_firstButton = dialog->addTextButton("OK", Handler::Agree, dialog, ofDialog(0.5f, 0.15f), 0, false);
            break;
    }

    if (dialog->m_editBox) dialog->addChild(dialog->m_editBox);
    if (message) {
        ZVLabel* label = ZVLabel::create(message->getString(), misc::getScreenRate(22));
        if (label) {
            label->setDimensions(engine::Size(misc::getScreenXyIgnoredBorder(440, 0).x, 0));
            label->setPosition(ofBackground(0.5f, 0.4f));
            background->addChild(label);
            dialog->m_messageLabel = label;
        }
    }
    // Also makes the back key close the dialog, which hands the typed text to the disagree
    // receiver. Without it the back key does nothing.
    if (closeButton) dialog->addCloseButton(background);
    dialog->addToRunningScene();
    return dialog;
}

// Replaces the limit chosen by kind, for the first field only, and returns the dialog so the call
// can be chained to a non-null result of showEditBoxDialog.
EditBoxDialogLayer* EditBoxDialogLayer::setMaxLength(int maxLength) {
    if (m_editBox) m_editBox->setMaxLength(maxLength);
    return this;
}

// Joins the fields with no separator or padding: "2024" and "04" give "202404", "2024" and "4"
// give "20244".
std::string EditBoxDialogLayer::getAgreeText() const {
    std::string first = m_editBox ? m_editBox->getText() : std::string();
    if (m_secondEditBox) return first + m_secondEditBox->getText();
    return first;
}

void EditBoxDialogLayer::closeAndHandText(const std::string& typed, const engine::WeakRef<engine::Ref>& target,
                                          engine::SEL_CallFuncO selector) {
    if (!beginHandler()) return;
    // The text is made into an object and held before the removal, so it outlives both the fields
    // and the callback.
    engine::String* text = engine::String::create(typed);
    engine::RetainScope keepText(text);
    // The target reference passed in is a member of this dialog, so the dialog has to stay alive
    // until it has been read below.
    engine::RetainScope keep(this);
    removeDialog();
    engine::Ref* receiver = target.get();
    // With no receiver left the dialog still closes; the text is dropped.
    if (!receiver || !selector) return;
    engine::RetainScope keepReceiver(receiver);
    (receiver->*selector)(text);
}

bool EditBoxDialogLayer::isYearMonth(const std::string& year, const std::string& month) {
    auto digits = [](const std::string& s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        // Empty input would pass the loop, so it is refused here; stoi below would throw on it.
        return !s.empty();
    };
    // The length and digit checks come first so that stoi only sees one or two digits. "4", "04"
    // and "12" pass, while "0", "00" and "13" fail the range. The year is not limited beyond its
    // four digits.
    if (year.size() != 4 || !digits(year) || month.size() > 2 || !digits(month)) return false;
    int m = std::stoi(month);
    return m >= 1 && m <= 12;
}

void EditBoxDialogLayer::onAgreeButtonClick() {
    // The joined year and month only make sense as four digits and a month:
    // "199" + "04" would read like "1990" + "4". Anything else is handed on
    // as an empty text, which the receiver refuses with its own message.
    if (m_secondEditBox && m_editBox && !isYearMonth(m_editBox->getText(), m_secondEditBox->getText())) {
        closeAndHandText(std::string(), m_agreeTarget, m_agreeTextSelector);
        return;
    }
    // Single-field kinds come straight here, and their text is handed on unchecked, even when
    // empty.
    closeAndHandText(getAgreeText(), m_agreeTarget, m_agreeTextSelector);
}

// Passes on the first field only and without a check, so a cancelled year and month form gives
// just the year as typed.
void EditBoxDialogLayer::onDisagreeButtonClick() {
    closeAndHandText(m_editBox ? m_editBox->getText() : std::string(), m_disagreeTarget, m_disagreeTextSelector);
}
