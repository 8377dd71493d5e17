// The screens the server link reaches. They lie above the link: at start-up
// the kit installs how to show a dialog, how to open the title and how to
// tell whether the title is showing (misc::linkLowerLayers, called by the
// program's screen registration), so the link includes no screen and no kit
// piece. Before that, a dialog is only logged, the title is not opened and
// is taken as not showing.
#pragma once

#include <functional>

#include "engine/base/Geometry.h"

namespace NetworkDialog {
struct Request;
}

namespace NetworkScreens {

struct Links {
    // Shows the dialog with its centre at `position` (display points) on the running scene.
    std::function<void(const NetworkDialog::Request& request, const engine::Vec2& position)> showDialog;
    std::function<void()> openTitle;
    std::function<bool()> titleShowing;
};

// Replaces the links (an empty member leaves that road unlinked).
void install(Links links);

bool showDialog(const NetworkDialog::Request& request, const engine::Vec2& position);
void openTitle();
bool titleShowing();

}  // namespace NetworkScreens
