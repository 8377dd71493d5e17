// Story replay: the stages the player has reached, then for a stage its
// episodes (one per quest reached) and, once its last quest is reached, its
// ending. A chosen story plays with end type 0 and comes back to the list.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class ScrollBar;

// A list cell: "dlc/story_selection/cell.png" with its text and an arrow,
// tagged `tag`, calling `action` of `target` when tapped.
engine::ControlButton* createStoryCell(const std::string& text, int tag, engine::Ref* target,
                                       engine::SEL_CCControlHandler action);

// What the two replay screens share: background, window, scroll view over a
// container, scroll bar and header with its back button.
class StoryListLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kTapSe = 9006;
    static constexpr int kCancelSe = 9001;
    static constexpr const char* kWindowPicture = "bic/misc/window/menu_window.png";
    static constexpr const char* kCellPicture = "dlc/story_selection/cell.png";
    static constexpr const char* kArrowPicture = "bic/misc/button/arrow_small_r.png";

    void scrollViewDidScroll(engine::ScrollView* view) override;
    engine::ScrollView* getScrollView() const { return m_scrollView; }
    engine::Node* getContainer() const { return m_container; }
    engine::Sprite* getWindow() const { return m_window; }
    // The cells of the list, in order.
    std::vector<engine::ControlButton*> getCells() const;
    virtual void onPushedHeaderBack() = 0;

protected:
    // Builds the frame with a container of `containerHeight` display units.
    bool initFrame(float containerHeight);
    void finishFrame();
    static void playStory(const std::string& name);

    engine::Sprite* m_window = nullptr;          // child
    engine::ScrollView* m_scrollView = nullptr;  // child
    engine::Node* m_container = nullptr;         // child of the view
    ScrollBar* m_scrollBar = nullptr;            // child
};

class StorySelectionLayer : public StoryListLayer {
public:
    struct Stage {
        std::string name;
        int questCategoryId = 0;
        int categoryId = 0;
        int areaNo = 0;
        int stageNo = 0;
    };
    ENGINE_CREATE_FUNC(StorySelectionLayer)
    bool init() override;
    void onClickStory(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack() override;
    const std::vector<Stage>& getStages() const { return m_stages; }
    // The stages the player has reached, in table order.
    static std::vector<Stage> reachedStages();

private:
    std::vector<Stage> m_stages;
};

class StoryEpisodeLayer : public StoryListLayer {
public:
    static StoryEpisodeLayer* create(int questCategoryId, int categoryId, int areaNo, int stageNo);
    void setEpisodeId(int questCategoryId, int categoryId, int areaNo, int stageNo);
    bool initWithStage();
    void onClickEpisode(engine::Ref* sender, engine::ControlEvent event);
    void onClickEnding(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack() override;
    int getQuestCategoryId() const { return m_questCategoryId; }
    int getCategoryId() const { return m_categoryId; }
    int getAreaNo() const { return m_areaNo; }
    int getStageNo() const { return m_stageNo; }

private:
    int m_questCategoryId = 0;
    int m_categoryId = 0;
    int m_areaNo = 0;
    int m_stageNo = 0;
};

class StorySelectionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static StorySelectionScene* create();
    StorySelectionLayer* getLayer() const;
};

class StoryEpisodeScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static StoryEpisodeScene* create(int questCategoryId, int categoryId, int areaNo, int stageNo);
    StoryEpisodeLayer* getLayer() const;
};
