// The picture book: every collection of the master data as a logo and a grid
// of eight units a row; units ever owned show their picture and open their
// profile, the others a blank. The ownership comes fresh from the server.
#pragma once

#include <string>

#include <vector>

#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

class ScrollBar;

class PictureBookLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kTouchPriority = -128;
    static constexpr int kPerRow = 8;

    static PictureBookLayer* create();
    bool init() override;
    ~PictureBookLayer() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // Design height of the book: 320 per collection and 100 per row of eight (one more than n / 8).
    static float contentHeight(const std::vector<int>& collectionSizes);

    void collectionRequest();
    void collectionRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void show();
    void updateBook();
    void setIcons(int collectionId);
    void onClickCharacter(engine::Ref* sender, engine::ControlEvent event);
    void onBack();
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    engine::ScrollView* getScrollView() const { return m_scrollView; }
    engine::Node* getContainer() const { return m_container; }

private:
    engine::Array* m_collections = nullptr;  // retained
    engine::ScrollView* m_scrollView = nullptr;
    engine::Node* m_container = nullptr;
    ScrollBar* m_scrollBar = nullptr;
    float m_height = 0;
};
