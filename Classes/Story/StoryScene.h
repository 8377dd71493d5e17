// The story player: a background, up to two portraits with their speakers'
// names, speech balloons typed character by character, screen effects and
// wipes, and at the end a dimmed screen waiting for a tap before the screen
// the caller chose. A tap finishes the typing or goes on, the skip button
// fast-forwards while held, the back button (or a swipe up) goes back
// through the earlier balloons.
//
// End types (where the story leads when it ends): 0 story replay list,
// 1 loading scene towards the battle, 2 title, 3 next stage of the selected
// quest, 4 battle, 5 the tutorial goes on ("story_end"), 6 stage and area
// rewards; any other: nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class SSPlayer;
class StoryScript;
class ZVLabel;

namespace story {
struct StoryCode;
struct StoryTextPiece;
}  // namespace story

// Where the text of a balloon is typed: cursor, size, width, colour, pace.
// Pure state, kept apart from the nodes so it can be checked on its own.
struct StoryTextCursor {
    float x = 0.0f;
    float y = 0.0f;
    float fontSize = 23.0f;
    float lineWidth = 396.0f;
    engine::Color3B colour{255, 255, 255};
    int pace = 0;     // frames to wait between characters
    int counter = 0;  // frames waited

    // Where the line the last wrap ended would take its next character.
    bool wrapped = false;
    float hangX = 0.0f;
    float hangY = 0.0f;

    // Back to the start of a balloon (size, width and colour stay).
    void home() {
        x = y = 0.0f;
        wrapped = false;
    }
    // Moves on after a character of `wide` (full size) or half width;
    // wraps to the next line at the line width and to the top below -120.
    void advance(bool wide);
    // For a character that may not begin a line ("。", "、", "！" ...)
    // typed just after a wrap: true, with the point at the end of the line
    // before, where it hangs; the cursor stays at the new line's start.
    bool hang(const std::string& character, float& atX, float& atY);
    // True when a character may be typed this frame (the pace has passed);
    // the counter restarts then.
    bool ready();
};

class StoryLayer : public engine::Layer {
public:
    // Layout and look.
    static constexpr int kBgm = 9008;
    static constexpr int kTapSe = 9006;
    static constexpr int kTouchPriority = -127;
    static constexpr int kButtonTouchPriority = -129;
    static constexpr int kZBackground = 100;
    static constexpr int kZPortraitLeft = 101;
    static constexpr int kZPortraitRight = 102;
    static constexpr int kZPopup = 103;
    static constexpr int kZBalloon = 104;
    static constexpr int kZArrow = 106;
    static constexpr int kZBackButton = 108;
    static constexpr int kZSkipButton = 109;
    static constexpr int kZCover = 110;
    static constexpr int kZEffects = 112;
    static constexpr int kBalloonTagBase = 10;
    static constexpr float kBalloonSpacing = 200.0f;  // design units between stacked balloons
    static constexpr float kSwipeUp = 16.0f;          // design units a swipe must rise
    static constexpr float kNameSize = 32.0f;
    static constexpr float kSpeakerFontSize = 23.0f;
    static constexpr float kSpeakerLineWidth = 414.0f;
    static constexpr float kNarrationFontSize = 36.0f;
    static constexpr float kNarrationLineWidth = 648.0f;
    static constexpr const char* kPopupPicture = "bic/dialog/popupbg.png";
    static constexpr const char* kArrowPicture = "dlc/story/storybr.png";
    static constexpr const char* kCoverPicture = "bic/misc/black.png";
    static constexpr const char* kSkipPicture = "dlc/story/storyskipbtn.png";
    static constexpr const char* kBackPicture = "dlc/story/storyprevbtn.png";
    static constexpr const char* kBalloonPicture = "dlc/story/str_ballon%02d.png";
    static constexpr const char* kBackgroundPicture = "dlc/story/story_bg/%03d.png";
    static constexpr const char* kPortraitPicture = "dlc/chara/picture/%05d.png";
    static constexpr const char* kPortraitMissing = "dlc/unit/large/unit_image_not_found.png";

    // The story "dlc/story/<name>.txt" leading to `endType` when it ends.
    static StoryLayer* create(const std::string& name, int endType);
    StoryLayer();
    ~StoryLayer() override;
    virtual bool init(const std::string& name, int endType);
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    // True for a name made of letters, digits, "_" and "-" (at most 45):
    // the only names that pick a script file.
    static bool isStoryName(const std::string& name);
    // Reads the script into steps (none when the file cannot be opened or
    // the name is not a story name).
    void load_script(const std::string& name, int endType);
    // The steps of a script's bytes (the player's name put in for "&").
    void load_script_bytes(const std::string& bytes, int endType);
    void showTutorial(float dt);

    // ---- operations of the steps ----
    void set_talk_robot(const int portraits[2], const int speakers[2]);
    void createBalloon(int number, const int speakers[2]);
    void swapBalloon();
    void scrollBalloon();
    void scrollBalloon2();
    void deleteBalloon();
    // Types the piece at `offset` (or waits for the pace); answers the
    // pieces consumed (0 or 1).
    int set_talk_text(const std::vector<story::StoryTextPiece>& pieces, std::size_t offset, bool keepPace = true);
    void set_talk_sharp(const story::StoryCode& code);
    void set_visible_br(bool visible);
    void reset_talk_text();
    // The tap seen since the last call (cleared), or skip held.
    bool is_touch_next();
    bool is_touch_skip() const { return m_skipHeld; }
    // The tap seen since the last call (cleared); skip does not count.
    bool take_tap();
    void set_visible_touch_screen(bool visible);
    void load_bg(int number);
    void turn_load_bg(int number);
    void wipe_in(int type);
    void wipe_out(int background);
    void wipe_done();
    // The background glides to the centre (going back) or aside (forward) in 2 s.
    void move_bg();
    // Seconds of the frame being run.
    float getFrameTime() const { return m_frameTime; }
    engine::Sprite* get_bg_sprite() const { return m_background; }
    int get_script_code_dir() const { return m_direction; }
    // Leaves the story for the screen of `endType`.
    void finish(int endType);

    // ---- performances ----
    void quake_object(engine::Node* node);
    void emote_robot(int side);
    void slide_robot(int side, bool out);
    void jump_robot(int side, bool big, bool endless);
    void stop_robot(int side);
    void hit_performance(int side, int kind);
    void screen_performance(int kind);
    void play_voice(int number);

    // ---- buttons ----
    void onPushedSkip(engine::Ref* sender, engine::ControlEvent event);
    void onReleasedSkip(engine::Ref* sender, engine::ControlEvent event);
    void onPushedBack(engine::Ref* sender, engine::ControlEvent event);

    // ---- inspection ----
    const std::string& getName() const { return m_name; }
    int getEndType() const { return m_endType; }
    std::size_t getStepCount() const { return m_steps.size(); }
    StoryScript* getStep(std::size_t i) const { return i < m_steps.size() ? m_steps[i].get() : nullptr; }
    int getIndex() const { return m_index; }
    int getDirection() const { return m_direction; }
    const StoryTextCursor& getCursor() const { return m_cursor; }
    engine::Sprite* getPortrait(int side) const { return side == 0 || side == 1 ? m_portraits[side] : nullptr; }
    int getPortraitId(int side) const { return side == 0 || side == 1 ? m_portraitIds[side] : 0; }
    ZVLabel* getNameLabel(int side) const { return side == 0 || side == 1 ? m_nameLabels[side] : nullptr; }
    engine::Sprite* getPopupBackground() const { return m_popup; }
    engine::Node* getBalloonStack() const { return m_stack; }
    engine::Sprite* getOpenBalloon() const { return m_openBalloon; }
    int getBalloonCount() const { return m_balloonCount; }
    int getStackPosition() const { return m_stackPosition; }
    engine::Sprite* getArrow() const { return m_arrow; }
    engine::Sprite* getCover() const { return m_cover; }
    engine::ControlButton* getSkipButton() const { return m_skipButton; }
    engine::ControlButton* getBackButton() const { return m_backButton; }
    float getPerformanceDelay() const { return m_performanceDelay; }
    // A wipe holds the story only while its player is on the screen: one
    // that cannot run (its effect layer taken away) holds nothing.
    bool isWipeRunning() const;
    bool isScrolling() const { return m_scrolling; }
    int getBackgroundNumber() const { return m_backgroundNumber; }
    // The base point of a side's portrait (display coordinates).
    static engine::Vec2 basePoint(int side);

private:
    using engine::Layer::init;
    void replaceBackground(int number);
    void removePortrait(int side);
    bool speechBefore(int index) const;
    void refreshButtons();
    void onWipeStopped();

    std::string m_name;
    int m_endType = 0;
    bool m_emptyEnded = false;
    std::vector<std::unique_ptr<StoryScript>> m_steps;
    int m_index = 0;
    int m_direction = 1;
    engine::Sprite* m_background = nullptr;  // child
    int m_backgroundNumber = 0;
    engine::Sprite* m_portraits[2] = {nullptr, nullptr};  // children
    int m_portraitIds[2] = {0, 0};
    ZVLabel* m_nameLabels[2] = {nullptr, nullptr};  // children
    engine::Sprite* m_popup = nullptr;               // child
    engine::Node* m_stack = nullptr;                 // child
    engine::Sprite* m_openBalloon = nullptr;         // child
    bool m_openNarration = false;
    int m_balloonCount = 0;
    int m_stackPosition = 0;
    engine::Sprite* m_arrow = nullptr;               // child
    engine::Sprite* m_cover = nullptr;               // child
    engine::ControlButton* m_skipButton = nullptr;   // child
    engine::ControlButton* m_backButton = nullptr;   // child
    StoryTextCursor m_cursor;
    float m_performanceDelay = 0.0f;
    bool m_tapSeen = false;
    bool m_backRequested = false;
    bool m_skipHeld = false;
    bool m_scrolling = false;
    bool m_wipeRunning = false;
    engine::WeakRef<SSPlayer> m_wipe;
    bool m_finished = false;
    float m_frameTime = 1.0f / 60.0f;
    engine::Vec2 m_touchStart;
};

class StoryScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static StoryScene* create(const std::string& name, int endType);
    StoryLayer* getLayer() const;
};
