/*
 * Fills two sets of callbacks, one for the launch and one for the server link, and installs them.
 * The lambdas capture nothing, so they stay usable after the function returns, and each looks up
 * its screen or setting only when called.
 */
#include "Misc/LowerLayerLinks.h"

#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkScreens.h"
#include "Platform/GameApplication.h"
#include "engine/base/Values.h"

namespace misc {

void linkLowerLayers() {
    GameApplication::Presentation launch;
    launch.setLayout = [](int displayWidth, int displayHeight, int screenWidth, int screenHeight, bool notRetinaIpad) {
        // The flag is only ever turned on here, and before the sizes are set; a false value leaves
        // it as it was.
        if (notRetinaIpad) setIsNotRetinaIpad(true);
        setDisplaySize(displayWidth, displayHeight);
        setScreenSize(screenWidth, screenHeight);
    };
    launch.loadSounds = [] { initSe(); };
    launch.setSoundSwitches = [](bool music, bool effects) {
        setBgmEnabled(music);
        setSeEnabled(effects);
    };
    launch.musicOn = [] { return getBgmEnabled(); };
    launch.firstScene = [] { return SceneRoad::sceneFor(SceneRoad::kDestinationTitle); };
    GameApplication::setPresentation(launch);

    NetworkScreens::Links link;
    link.showDialog = [](const NetworkDialog::Request& request, const engine::Vec2& position) {
        // An empty window name is passed on as a null pointer, not as an empty string.
        engine::String* window = request.window.empty() ? nullptr : engine::String::create(request.window);
        DialogLayer::showDialog(request.text, position, request.kind, request.agreeTarget.get(), request.agreeSelector,
                                request.disagreeTarget.get(), request.disagreeSelector, window, false);
    };
    link.openTitle = [] { SceneRoad::goTo(SceneRoad::kDestinationTitle); };
    link.titleShowing = [] { return SceneRoad::isShowing(SceneRoad::kDestinationTitle); };
    NetworkScreens::install(link);
}

}  // namespace misc
