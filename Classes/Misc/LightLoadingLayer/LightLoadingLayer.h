// The busy overlay shown while a server request is outstanding: it swallows
// every touch above the dialog buttons, silences the back key and, with the
// mask, dims the screen and loops the now-loading animation.
//
// At most one overlay is shown. It belongs to the scene it was added to: when
// that scene (or the overlay's parent) goes away, the overlay counts as
// hidden and its back-key entry goes with it, so it never outlives its scene
// and a later hide() never takes another layer's back-key entry.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

class BackKeyLayer;

class LightLoadingLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr const char* kAnimationName = "loading_heavy_nowloading_light";

    // Shows the overlay on `parent` (the running scene when null). Answers the
    // new layer, or null when one is already shown or there is nowhere to
    // put it.
    static LightLoadingLayer* show(bool mask, engine::Node* parent);
    static void hide();
    static void forceHide();
    static bool isShow();
    // The overlay being shown, or null.
    static LightLoadingLayer* sharedInstance() { return m_sharedInstance; }

    ENGINE_CREATE_FUNC(LightLoadingLayer)
    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    bool hasMask() const { return m_mask; }

private:
    void addMask();
    void dropBackKeyEntry();
    void releaseServiceReference();

    static LightLoadingLayer* m_sharedInstance;  // the service's reference
    bool m_mask = false;
    unsigned long m_backKeyToken = 0;
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
};
