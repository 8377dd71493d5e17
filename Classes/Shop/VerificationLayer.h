// The birth-month entry: the year and month of birth, registered once with
// the server, which keeps the player's age for the spending limit. After the
// server has stored it, the operation given is called on its target.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"

class DialogLayer;

class VerificationLayer : public engine::Layer {
public:
    static VerificationLayer* create(engine::Ref* target, engine::SEL_CallFunc selector);
    bool initWith(engine::Ref* target, engine::SEL_CallFunc selector);
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    // Leaving takes its open dialog with it.
    void onExit() override;

    void createEditBox();
    void onTouchAgree_Editbox(engine::Ref* text);
    void onTouchAgree_Confirm();
    void onTouchDisagree();
    void onTouchDisagreeText(engine::Ref* text) { onTouchDisagree(); }
    void inputError();
    void respondUpdateBirthday(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // The birthday YYYYMM of a year text and a month text, or 0 when they are not a year above
    // 1900 and at most last year (of `currentYear`) and a month 1 to 12.
    static int parseBirthday(const std::string& year, const std::string& month, int currentYear);
    // The age in years at the current year and month.
    static int ageAt(int birthday, int currentYear, int currentMonth);
    // The text of the age band.
    static std::string bandText(int age);
    int getBirthday() const { return m_birthday; }

private:
    engine::WeakRef<engine::Ref> m_target;
    engine::SEL_CallFunc m_selector = nullptr;
    int m_birthday = 0;
    engine::WeakRef<DialogLayer> m_dialog;
};
