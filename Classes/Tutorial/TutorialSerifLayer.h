// The tutorial's speech window: the speaker's window picture and name, and
// the speech line typed one character every 0.05 s. A tap shows the whole
// line at once; the next tap closes it ("on_pushed_TutorialSerifLayer").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class LabelBMFont;
class Sprite;
}  // namespace engine

class ZVLabel;

class TutorialSerifLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr float kTypingInterval = 0.05f;
    static constexpr const char* kPushedEvent = "on_pushed_TutorialSerifLayer";
    static constexpr const char* kDefaultWindowPicture = "bic/tutorial/serif/window_06.png";
    static constexpr const char* kWindowPictureFormat = "bic/tutorial/serif/window_%02d.png";
    static constexpr const char* kFont = "fonts/bitmap/FOT-RodinNTLGPro-B.fnt";
    static constexpr const char* kUnknownSpeaker = "???";

    static TutorialSerifLayer* create();
    bool init() override;
    ~TutorialSerifLayer() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // A new window on the running scene, made the current one.
    static TutorialSerifLayer* show();
    static void hide();
    static TutorialSerifLayer* sharedInstance();

    virtual void onPushedNext();
    // One more character; true when the whole line is shown.
    virtual bool updateSerif(float dt = 0.0f);
    virtual void setSerif(const std::string& text);
    virtual void setSpeaker(int cardId);

    const std::string& getFullText() const { return m_fullText; }
    const std::string& getShownText() const { return m_shownText; }
    int getShownCharacters() const { return m_shownCharacters; }
    const std::vector<std::pair<int, int>>& getRedRanges() const { return m_redRanges; }
    engine::LabelBMFont* getTextLabel() const { return m_textLabel; }
    engine::Sprite* getWindow() const { return m_window; }
    ZVLabel* getSpeakerLabel() const { return m_speakerLabel; }
    const std::string& getWindowPicture() const { return m_windowPicture; }

private:
    void typeNext(float dt);
    void colourShownText();

    std::string m_fullText;
    std::string m_shownText;
    int m_shownCharacters = 0;
    std::vector<std::string> m_characters;
    std::vector<std::pair<int, int>> m_redRanges;
    engine::LabelBMFont* m_textLabel = nullptr;
    engine::Sprite* m_window = nullptr;
    ZVLabel* m_speakerLabel = nullptr;
    std::string m_windowPicture;
    // The line was closed: later taps of this window send nothing more.
    bool m_pushed = false;
};
