// A press whose request goes out under the screen's loading cover.
//
// The cover (LightLoadingLayer) takes every further tap, so the press cannot
// come twice; its request is therefore handed to the transport as one that
// waits for any request still out (the game's own progress and reports) and
// then goes, instead of being refused: a party change, a fitting, a tuning, a
// sale or a training is never lost to a request the player did not make. The
// answer's handler hides the cover, as after any request.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"

namespace misc {

// Shows the cover (unless one is up) and sends (type 0 GET, 1 POST, 2 PUT).
// A screen whose press may come again while its own request is out tests
// LightLoadingLayer::isShow() first.
void sendUnderCover(const std::string& url, int type, const std::string& body, const std::string& tag,
                    engine::Ref* target, engine::network::SEL_HttpResponse selector);

}  // namespace misc
