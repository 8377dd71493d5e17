#include "Network/NetworkDialog.h"

#include "engine/base/Log.h"

namespace NetworkDialog {

namespace {

// Until the dialog layer is wired in, a dialog is written to the log only.
void defaultPresenter(const Request& request) {
    engine::log("NetworkDialog::show kind %d: %s", request.kind, request.text.c_str());
}

Presenter& presenter() {
    static Presenter p;
    return p;
}

}  // namespace

void Request::agree() const {
    engine::Ref* t = agreeTarget.get();
    if (t && agreeSelector) (t->*agreeSelector)();
}

void Request::disagree() const {
    engine::Ref* t = disagreeTarget.get();
    if (t && disagreeSelector) (t->*disagreeSelector)();
}

void setPresenter(Presenter p) { presenter() = std::move(p); }

void show(const Request& request) {
    if (presenter()) {
        presenter()(request);
    } else {
        defaultPresenter(request);
    }
}

}  // namespace NetworkDialog
