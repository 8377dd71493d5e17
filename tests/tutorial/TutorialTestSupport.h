// Shared set-up of the tutorial tests: the home tests' environment (content
// pack, headless application on the fixed clock, scripted HTTP back end,
// tutorial switched on) and scripts of a test's own, shipped in front of the
// pack's and read afresh.
#pragma once

#include <string>

#include "Tutorial/TutorialDirector.h"
#include "TutorialScriptFiles.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "home/HomeTestSupport.h"

namespace tutorialtest {

class TutorialEnvironment : public hometest::HomeEnvironment {
public:
    explicit TutorialEnvironment(bool headless = true) : HomeEnvironment(headless) {
        TutorialDirector::sharedInstance()->forgetScripts();
    }
    ~TutorialEnvironment() {
        TutorialSerifLayer::hide();
        TutorialDirector::sharedInstance()->forgetScripts();
    }

    // Ships `text` as the script file `name` ("bic/script/...").
    void script(const std::string& name, const std::string& text) {
        shipScript(dataDir + "scripts/", name, text, m_scriptsShipped);
    }
    void stepScript(int step, const std::string& text) { script(TutorialDirector::scriptFileOfStep(step), text); }
    void tipScript(int tip, const std::string& text) { script(TutorialDirector::scriptFileOfTip(tip), text); }

    // Frames for `seconds` of the fixed clock.
    void runFor(float seconds) { app->runFor(seconds); }

private:
    bool m_scriptsShipped = false;
};

}  // namespace tutorialtest
