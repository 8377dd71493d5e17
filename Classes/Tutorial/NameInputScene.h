// Step 7 of the main tutorial: the new player registers a nickname. The
// screen is a background; the script opens the name dialog ("onPushedRename")
// and waits for "rename_ok".
#pragma once

#include <string>

#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class NameInputLayer : public engine::Layer {
public:
    static constexpr const char* kBackgroundPicture = "dlc/gacha/get/background.png";
    static constexpr const char* kWindowPicture = "bic/dialog/window/name_register.png";
    static constexpr const char* kNameFont = "fonts/bitmap/FOT-RodinNTLGPro-B.fnt";
    static constexpr int kMaxLength = 10;

    ENGINE_CREATE_FUNC(NameInputLayer)
    NameInputLayer();
    bool init() override;
    void onEnter() override;

    void onPushedRename();
    void onPushedRenameYes(const std::string& text);
    void onRespondRename();
    void onRejectedRename(const std::string& message);
    void onPushedRenameFinishedOk();
    void onPushedRenameNo();

    // A name the player may send: not empty, every character in the name font.
    static bool isDrawableName(const std::string& text);

private:
    void sendName(float dt);
    void onTypedName(engine::Ref* text);
    std::string m_pendingName;
    void onNameDialogClosed(engine::Ref* text);
};

class NameInputScene : public engine::Scene {
public:
    static NameInputScene* create();
};
