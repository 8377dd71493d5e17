/*
 * Leads the player through dialogs that register a birth year and month. createEditBox opens the
 * entry, onTouchAgree_Editbox checks it and asks for confirmation, and onTouchAgree_Confirm sends
 * it to the server. A wrong entry or a refused confirmation leads back to createEditBox;
 * cancelling the entry closes the layer and the shop list holding it. m_birthday carries the
 * checked value between the steps as year * 100 + month, and m_dialog follows the dialog on show
 * so that onExit can close it.
 */
#include "Shop/VerificationLayer.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/Player.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Shop/PurchaseList.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/ui/EditBox.h"

namespace {

// Both values come from one reading of the engine clock, so they cannot straddle a change of
// month. tm_year counts from 1900 and tm_mon from 0: 124 and 3 become 2024 and 4.
void localYearMonth(int& year, int& month) {
    std::time_t now = engine::Clock::current()->now();
    std::tm tm{};
    localtime_r(&now, &tm);
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
}

// Empty text is refused. The cast matters because isdigit is undefined for negative values, which
// the bytes of Japanese text can be where char is signed.
bool digitsOnly(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// fx and fy are fractions of the window's size, so 0.5 in a window 600 wide gives x = 300. They
// mark the left end of the text's middle line, or its centre when centred is set. A null window is
// accepted, so callers need not check whether their dialog was created.
ZVLabel* caption(engine::Node* window, const std::string& text, float size, float fx, float fy,
                 const engine::Color3B& colour = engine::Color3B(255, 255, 255), bool centred = false) {
    if (!window) return nullptr;
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    const engine::Size& s = window->getContentSize();
    label->setAnchorPoint(centred ? engine::Vec2(0.5f, 0.5f) : engine::Vec2(0, 0.5f));
    if (!centred) label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    label->setPosition(engine::Vec2(s.width * fx, s.height * fy));
    label->setColor(colour);
    window->addChild(label, 5);
    return label;
}

}  // namespace

VerificationLayer* VerificationLayer::create(engine::Ref* target, engine::SEL_CallFunc selector) {
    auto* layer = new VerificationLayer();
    if (!layer->initWith(target, selector)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool VerificationLayer::initWith(engine::Ref* target, engine::SEL_CallFunc selector) {
    if (!engine::Layer::init()) return false;
    // The target is held weakly: if it is gone when the server answers, the selector is not
    // called.
    m_target.reset(target);
    m_selector = selector;
    setTouchEnabled(true);
    createEditBox();
    return true;
}

int VerificationLayer::parseBirthday(const std::string& year, const std::string& month, int currentYear) {
    // Each box on its own: four digits of the year, one or two of the month.
    if (year.size() != 4 || !digitsOnly(year) || month.empty() || month.size() > 2 || !digitsOnly(month)) return 0;
    // The length and digit checks above keep atoi within 0 to 9999, so it can neither overflow nor
    // stop at a stray character.
    int y = std::atoi(year.c_str());
    int m = std::atoi(month.c_str());
    // With 2024 as the current year, 1998 and 7 give 199807, while the years 1900 and 2024 give 0.
    // A month typed as 07 counts as 7.
    if (y <= 1900 || y > currentYear - 1 || m < 1 || m > 12) return 0;
    return y * 100 + m;
}

int VerificationLayer::ageAt(int birthday, int currentYear, int currentMonth) {
    int year = birthday / 100, month = birthday % 100;
    // The birth month counts as reached from its first day. For 200604 the age is 2024 - 2006 - 1
    // = 17 in March 2024 and 18 from April on.
    return currentYear - year - 1 + (currentMonth >= month ? 1 : 0);
}

std::string VerificationLayer::bandText(int age) {
    // The edges are whole years: 15 is in the lowest band, 16 and 19 in the middle one, 20 in the
    // unlimited one. This gives only the text to show; no limit is applied here.
    if (age <= 15) return "(年齢により購入できる額)\n16歳未満   1ヶ月5000円まで";
    if (age >= 20) return "(年齢により購入できる額)\n20歳以上   制限無し";
    return "(年齢により購入できる額)\n16-19歳   1ヶ月20000円まで";
}

void VerificationLayer::createEditBox() {
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
        "", misc::getScreenXY(480, 350), kDialogLayerTypeEditYearMonth, this,
        engine::callfuncO_selector(&VerificationLayer::onTouchAgree_Editbox), this,
        engine::callfuncO_selector(&VerificationLayer::onTouchDisagreeText), nullptr,
        engine::String::create("bic/dialog/window/verification_long.png"), true);
    // Replaces the dialog followed before, since this method also runs again after an error or a
    // refused confirmation.
    m_dialog.reset(dialog);
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    caption(window, "年齢確認のため、あなたの生まれた年と月の\n入力をお願いいたします。", 23, 0.06f, 0.75f);
    caption(window, "[ご登録は１度のみとなり、次回以降は不要です]\n[登録された情報は、運営以外に通知されません]", 17, 0.06f,
            0.65f, engine::Color3B(255, 0, 0));
    caption(window, "（年齢により購入できる額）\n16歳未満     １ヶ月5000円まで\n16歳 - 19歳 １ヶ月20000円まで\n20歳以上      制限無し",
            20, 0.23f, 0.17f);
    caption(window, "年", 24, 0.45f, 0.5f, engine::Color3B(255, 255, 255), true);
    caption(window, "月", 24, 0.72f, 0.5f, engine::Color3B(255, 255, 255), true);
}

void VerificationLayer::onTouchAgree_Editbox(engine::Ref* text) {
    misc::playSe(9006);
    auto* typed = engine::as<engine::String>(text);
    std::string value = typed ? typed->getString() : std::string();
    // The dialog hands the two boxes joined; its year box holds exactly four digits.
    int year = 0, month = 0;
    localYearMonth(year, month);
    // The joined text 19987 splits into 1998 and 7. Four characters or fewer leave no month, so
    // they count as a wrong entry without being parsed.
    m_birthday = value.size() > 4 ? parseBirthday(value.substr(0, 4), value.substr(4), year) : 0;
    if (m_birthday == 0) {
        inputError();
        return;
    }
    // Yes sends the value kept in m_birthday; No opens the entry again, whose next answer
    // overwrites it.
    DialogLayer* dialog = DialogLayer::showDialog(
        "", misc::getScreenXY(480, 350), kDialogLayerTypeYesNo, this,
        engine::callfunc_selector(&VerificationLayer::onTouchAgree_Confirm), this,
        engine::callfunc_selector(&VerificationLayer::createEditBox),
        engine::String::create("bic/dialog/window/verification.png"), true);
    m_dialog.reset(dialog);
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    char line[128];
    // Dividing by 100 and taking the remainder undo the packing: 199807 shows as 1998 and 7.
    std::snprintf(line, sizeof line, "あなたの生年月:\n%d年%d月生まれ\nよろしいですか？", m_birthday / 100, m_birthday % 100);
    caption(window, line, 24, 0.15f, 0.65f);
    caption(window, "[登録後変更はできません]", 17, 0.15f, 0.53f, engine::Color3B(255, 0, 0));
    caption(window, bandText(ageAt(m_birthday, year, month)), 22, 0.25f, 0.43f);
}

void VerificationLayer::inputError() {
    m_dialog = DialogLayer::showDialog("生年月日を正しく入力してください。", misc::getScreenXY(480, 350), kDialogLayerTypeOk, this,
                            engine::callfunc_selector(&VerificationLayer::createEditBox), nullptr, nullptr,
                            engine::String::create("bic/dialog/window/verification.png"), true);
}

void VerificationLayer::onTouchAgree_Confirm() {
    if (NetworkManager::sharedInstance()->isRequest()) return;
    char body[64];
    // Sent as a number, not as text, for example {"birthday":199807}. The value has passed
    // parseBirthday by now, so it has six digits and the body fits the buffer easily.
    std::snprintf(body, sizeof body, "{\"birthday\":%d}", m_birthday);
    LightLoadingLayer::show(true, nullptr);
    NetworkManager::sharedInstance()->NetworkRequestPut(
        ServerConfig::domainUrl() + "player/update_birthday", body, "player/update_birthday", this,
        engine::network::httpresponse_selector(&VerificationLayer::respondUpdateBirthday));
}

void VerificationLayer::respondUpdateBirthday(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    if (network->onNetworkRequestComplete(response) && Utilities::httpResponseToJSON(response, answer) &&
        AnswerRule::accept(answer)) {
        // The conditional yields a temporary, which the const reference keeps alive to the end of
        // the block. Without playerdata it is a null value and the account stays as it was, but
        // the entry still counts as stored.
        const picojson::value& pd = answer.contains("playerdata") ? answer.get("playerdata") : picojson::value();
        if (pd.is<picojson::object>() && pd.contains("playeraccount"))
            Player::sharedInstance()->setAccountWithJson(pd.get("playeraccount"));
        // Removal may drop the last reference while m_target and m_selector are still needed, so
        // the layer holds itself. The account is already updated and the layer detached when the
        // target is called; autorelease then gives the extra reference back later.
        retain();
        removeFromParentAndCleanup(true);
        engine::Ref* target = m_target.get();
        if (target && m_selector) (target->*m_selector)();
        autorelease();
        return;
    }
    // onTouchDisagree is handed over as the error's callback, the same way out that cancelling the
    // entry takes.
    network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                           engine::callfunc_selector(&VerificationLayer::onTouchDisagree));
}

void VerificationLayer::onTouchDisagree() {
    // Closes the shop menu that holds the entry.
    auto* list = dynamic_cast<PurchaseList*>(getParent());
    // The parent was read above because removal clears it. If it is not a PurchaseList, the cast
    // gives null and only this layer closes.
    retain();
    removeFromParentAndCleanup(true);
    if (list) list->onPushedHeaderBack();
    autorelease();
}

void VerificationLayer::onExit() {
    // The dialog may already be destroyed, which makes the weak reference null, or removed but
    // still alive, which isRemoved tells; in both cases it is not removed again.
    if (DialogLayer* dialog = m_dialog.get())
        if (!dialog->isRemoved()) dialog->removeDialog();
    m_dialog.reset();
    engine::Layer::onExit();
}
