// The one road of the server link's dialogs onto the screen. A dialog is
// described by its text, kind, place, window and callbacks; the presenter
// shows it (the dialog layer in the game, a recorder in tests).
#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace NetworkDialog {

// The dialog kinds the server link uses (values of the dialog layer's kinds).
enum Kind {
    kOk = 0,
    kYesNo = 1,
    kReloadNews = 10,
    kMission = 13,
};

struct Request {
    std::string text;
    int kind = kOk;
    bool atScreenCentre = true;
    engine::Vec2 position;  // design point when not at the centre
    std::string window;
    engine::WeakRef<engine::Ref> agreeTarget;
    engine::SEL_CallFunc agreeSelector = nullptr;
    engine::WeakRef<engine::Ref> disagreeTarget;
    engine::SEL_CallFunc disagreeSelector = nullptr;

    // Runs the agree / disagree callback when its target is still alive.
    void agree() const;
    void disagree() const;
};

// A yes/no question in the error window at the design point (480, 320): the
// download-failed, install-failed and quit questions.
Request errorQuestion(const std::string& text, engine::Ref* yesTarget, engine::SEL_CallFunc yes,
                      engine::Ref* noTarget, engine::SEL_CallFunc no);

using Presenter = std::function<void(const Request&)>;
// An empty presenter restores the default (the game's dialog layer, reached
// through NetworkScreens.h).
void setPresenter(Presenter presenter);
void show(const Request& request);

}  // namespace NetworkDialog
