// The scene of a screen that is one layer: the scene made, then its layer
// made by `makeLayer` (a layer's `create`, or a call that passes it the
// screen's arguments) and held under `tag`, the scene autoreleased. Null, and
// the scene deleted, when either cannot be made.
#pragma once

namespace misc {

template <class Scene, class MakeLayer>
Scene* holdLayer(Scene* scene, int tag, MakeLayer makeLayer) {
    auto* layer = scene && scene->init() ? makeLayer() : nullptr;
    if (!layer) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->addChild(layer, 0, tag);
    return scene;
}

}  // namespace misc
