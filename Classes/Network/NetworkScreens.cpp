/*
 * Keeps one set of links, built on first use, and tests each function before calling it, since
 * calling an empty std::function would throw; a caller learns from false that no dialog was shown.
 */
#include "Network/NetworkScreens.h"

#include "engine/base/Log.h"

namespace NetworkScreens {

namespace {

Links& links() {
    static Links l;
    return l;
}

}  // namespace

void install(Links l) { links() = std::move(l); }

bool showDialog(const NetworkDialog::Request& request, const engine::Vec2& position) {
    if (!links().showDialog) return false;
    links().showDialog(request, position);
    return true;
}

void openTitle() {
    if (links().openTitle) links().openTitle();
    else engine::log("NetworkScreens: no road to the title is linked");
}

bool titleShowing() { return links().titleShowing && links().titleShowing(); }

}  // namespace NetworkScreens
