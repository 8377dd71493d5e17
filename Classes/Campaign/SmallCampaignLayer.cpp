/*
 * Turns the open banner rows into scroll view pages, each a picture that carries a button of its
 * own size. A row becomes a page only if its type is "local" and its JSON names an acceptable
 * picture that loads; other rows are skipped. The JSON's move number travels in the button's tag,
 * which onPushedBanner passes to openBanner to choose the destination.
 */
#include "Campaign/SmallCampaignLayer.h"

#include <cstdlib>
#include <string>

#include "Data/PublicSwitchManager.h"
#include "Data/SQLiteManager.h"
#include "Home/MypageRoad.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SsbaData.h"
#include "engine/base/JsonParse.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// Public switch categories of the two code entries.
constexpr int kInviteCodeSwitch = 7;
constexpr int kSerialCodeSwitch = 8;

// Accepts a number written as a JSON string or as a JSON number: "3" and 3 both give "3". The
// range check comes before the cast because converting a double that does not fit is undefined.
// Numbers that are negative or too large, and other types, give an empty string, which strtoul
// reads as 0.
std::string textOf(const picojson::value& v) {
    if (v.is<std::string>()) return v.get<std::string>();
    if (v.is<double>()) {
        double d = v.get<double>();
        if (d >= 0 && d < 4294967296.0) return std::to_string(static_cast<unsigned long>(d));
    }
    return std::string();
}

}  // namespace

SmallCampaignLayer* SmallCampaignLayer::create() {
    auto* layer = new SmallCampaignLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void SmallCampaignLayer::createOverlay() { engine::logDebug("CampaignLayer::createOverlay()"); }

engine::Sprite* SmallCampaignLayer::createBackground() {
    engine::Sprite* frame = engine::Sprite::create(kFramePicture);
    if (!frame) return nullptr;
    frame->setAnchorPoint(engine::Vec2(0, 0));
    frame->setOpacity(0);
    return frame;
}

engine::Array* SmallCampaignLayer::createImages() {
    engine::Array* pages = engine::Array::create();
    // No banner table or a failed query: no banner.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(kOpenBannersSql);
    if (!rows) return pages;
    // Hands this function's reference to the autorelease pool, so the rows last through the loop
    // and need no release on any path.
    rows->autorelease();
    for (engine::Ref* object : *rows) {
        auto* row = dynamic_cast<engine::Dictionary*>(object);
        if (!row) continue;
        // Fresh for each row, so a row without usable JSON has an empty picture name and is
        // skipped below, not shown with the previous row's data.
        unsigned long move = 0;
        std::string picture;
        const engine::String* type = row->valueForKey("redirecttype");
        if (type && type->getString() == "local") {
            const engine::String* json = row->valueForKey("json");
            picojson::value value;
            if (json && Utilities::readIntoJSON(json->getString(), value) && value.is<picojson::object>()) {
                const picojson::object& o = value.get<picojson::object>();
                auto m = o.find("move");
                if (m != o.end()) move = std::strtoul(textOf(m->second).c_str(), nullptr, 10);
                auto s = o.find("smallbanner");
                if (s != o.end() && s->second.is<std::string>()) picture = s->second.get<std::string>();
            }
        }
        if (move == kMoveInviteCode || move == kMoveCampaignCode) {
            PublicSwitchManager* switches = PublicSwitchManager::sharedInstance();
            if (switches->isPublic(kInviteCodeSwitch) || switches->isPublic(kSerialCodeSwitch)) continue;
        }
        // A picture name from downloaded data stays inside the banner folder.
        if (picture.empty() || !ssba::isSafeImageName(picture)) {
            if (!picture.empty()) engine::log("SmallCampaignLayer: refused banner picture %s", picture.c_str());
            continue;
        }
        engine::Sprite* page = engine::Sprite::create("dlc/campaign/" + picture);
        if (!page) continue;
        page->setAnchorPoint(engine::Vec2(0, 0));
        // The button lies over the whole picture as its child, so it moves with the page; if it
        // cannot be made, the banner is still shown but has nothing to tap.
        if (engine::ControlButton* button = misc::createControlButton(page->getContentSize())) {
            button->setAnchorPoint(engine::Vec2(0, 0));
            button->setPosition(engine::Vec2(0, 0));
            button->addTargetWithActionForControlEvents(
                this, engine::cccontrol_selector(&SmallCampaignLayer::onPushedBanner),
                engine::ControlEvent::TOUCH_UP_INSIDE);
            button->setTouchPriority(kBannerTouchPriority);
            // Move 4 becomes tag 104. Anything above 1000 becomes 0, tag 100, for which openBanner
            // does nothing; the limit also keeps the cast to int in range.
            button->setTag(static_cast<int>(move > 1000 ? 0 : move) + kBannerTagBase);
            page->addChild(button);
        }
        pages->addObject(page);
    }
    return pages;
}

void SmallCampaignLayer::onPushedBanner(engine::Ref* sender, engine::ControlEvent) {
    misc::playSe(kBannerSe);
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button) openBanner(button->getTag());
}

void SmallCampaignLayer::openBanner(int tag) {
    // Takes the base off again: tag 104 reaches the case for 4, and an unknown number does
    // nothing.
    switch (tag - kBannerTagBase) {
        case kMoveLobi:
            Utilities::openLobi();
            break;
        case kMoveMedalExchange:
            SceneRoad::goTo(SceneRoad::kDestinationGachaMenu, 3);
            break;
        case kMoveInviteCode:
        case kMoveCampaignCode:
            if (engine::Scene* others = SceneRoad::sceneFor(SceneRoad::kDestinationOthers)) {
                // The window is added before the scene is shown; without a window the scene still
                // opens.
                if (engine::Node* window = MypageRoad::createInviteCampaignLayer()) others->addChild(window, 10);
                SceneRoad::replaceScene(others);
            }
            break;
        case kMoveGacha:
            SceneRoad::goTo(SceneRoad::kDestinationGachaMenu, 10001);
            break;
        default:
            break;
    }
}
