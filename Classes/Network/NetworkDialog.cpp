/*
 * Hands dialog requests to a replaceable presenter, or to the game's own dialog when none is set.
 * A request carries its callbacks with it, and whoever shows it calls agree() or disagree() for
 * the player's choice.
 */
#include "Network/NetworkDialog.h"

#include "Network/NetworkConstants.h"
#include "Network/NetworkScreens.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace NetworkDialog {

namespace {

// The game's dialog on the running scene, through the road the kit links (NetworkScreens.h).
void defaultPresenter(const Request& request) {
    engine::log("NetworkDialog::show kind %d: %s", request.kind, request.text.c_str());
    engine::Vec2 position = request.position;
    // A centred request ignores its own position: a 960 by 640 window gives (480, 320).
    if (request.atScreenCentre) {
        engine::Size win = engine::Director::getInstance()->getWinSize();
        position = engine::Vec2(win.width * 0.5f, win.height * 0.5f);
    }
    if (!NetworkScreens::showDialog(request, position)) engine::log("NetworkDialog: no dialog road is linked");
}

// A function-local static is built on first use, so a presenter can be set at any point of
// start-up.
Presenter& presenter() {
    static Presenter p;
    return p;
}

}  // namespace

// A missing target or selector makes the answer do nothing, so callers may leave either out.
void Request::agree() const {
    engine::Ref* t = agreeTarget.get();
    if (t && agreeSelector) (t->*agreeSelector)();
}

void Request::disagree() const {
    engine::Ref* t = disagreeTarget.get();
    if (t && disagreeSelector) (t->*disagreeSelector)();
}

Request errorQuestion(const std::string& text, engine::Ref* yesTarget, engine::SEL_CallFunc yes,
                      engine::Ref* noTarget, engine::SEL_CallFunc no) {
    Request d;
    d.text = text;
    d.kind = kYesNo;
    d.atScreenCentre = false;
    d.position = engine::Vec2(480, 320);
    d.window = Constants::DIALOG_WINDOW_ERROR;
    d.agreeTarget.reset(yesTarget);
    d.agreeSelector = yes;
    d.disagreeTarget.reset(noTarget);
    d.disagreeSelector = no;
    return d;
}

void setPresenter(Presenter p) { presenter() = std::move(p); }

void show(const Request& request) {
    if (presenter()) {
        presenter()(request);
    } else {
        defaultPresenter(request);
    }
}

}  // namespace NetworkDialog
