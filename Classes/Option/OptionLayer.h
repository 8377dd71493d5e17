// The options popup over the others menu: music and effects volumes (in
// force at once, stored when it closes), the nickname and the profile
// comment (kept on the server), the leaderboard and the recording popup.
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlSlider;
class LabelTTF;
}  // namespace engine

class OptionLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -128;
    static constexpr int kRenameMaxLength = 10;
    static constexpr int kCommentMaxLength = 30;
    static constexpr const char* kBitmapFont = "fonts/bitmap/FOT-RodinNTLGPro-B.fnt";
    static constexpr const char* kBgmVolumeKey = "bgmVolume";
    static constexpr const char* kSeVolumeKey = "seVolume";

    static OptionLayer* create();
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // "%d%%" of a volume 0..1.
    static std::string percentText(float volume);
    // Why a typed nickname is refused before it is sent; empty when it may be sent.
    static std::string renameRefusal(const std::string& name);

    void bgmSliderCallBack(engine::Ref* sender, engine::ControlEvent event);
    void seSliderCallBack(engine::Ref* sender, engine::ControlEvent event);
    void onClickClose(engine::Ref* sender, engine::ControlEvent event);
    void onBackKey();
    void onPushedRename(engine::Ref* sender, engine::ControlEvent event);
    void onPushedRenameYes(engine::Ref* text);
    void onRespondRename();
    void onRejectedRename(const std::string& text);
    void onPushedRenameAgain();
    void onPushedRenameFinishedOk();
    void onPushedUpdateProfileComment(engine::Ref* sender, engine::ControlEvent event);
    void onPushedUpdateProfileCommentYes(engine::Ref* text);
    void onRespondUpdateProfileComment();
    void onPushedVideoOption(engine::Ref* sender, engine::ControlEvent event);
    void onPushedLeaderboard(engine::Ref* sender, engine::ControlEvent event);

    engine::ControlSlider* getBgmSlider() const { return m_bgmSlider; }
    engine::ControlSlider* getSeSlider() const { return m_seSlider; }
    engine::LabelTTF* getBgmLabel() const { return m_bgmLabel; }
    engine::LabelTTF* getSeLabel() const { return m_seLabel; }

private:
    engine::ControlSlider* m_bgmSlider = nullptr;
    engine::ControlSlider* m_seSlider = nullptr;
    engine::LabelTTF* m_bgmLabel = nullptr;
    engine::LabelTTF* m_seLabel = nullptr;
    unsigned long m_backKeyToken = 0;
};
