/*
 * Supplies the scroll view with the lottery's pictures as pages. It tries numbered pictures of the
 * open lottery, then numbered pictures without a lottery id, then one single picture, and takes
 * the first group that yields a page. createImages also stores the page count that getIsAutoScroll
 * reads, so that answer is false until it has run.
 */
#include "Campaign/CampaignLayer.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Data/DbUtilities.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprite/Sprite.h"

namespace {

// Numbering starts at 1 and may have no gaps: with pictures 1, 2 and 4 present, pages 1 and 2 are
// added. A picture that exists but cannot be loaded ends the run too.
void addPages(engine::Array* pages, int maxPages, const std::function<std::string(int)>& nameOf) {
    for (int n = 1; n <= maxPages; ++n) {
        // The pages end where a picture is missing: asked for quietly.
        const std::string name = nameOf(n);
        if (!engine::FileUtils::getInstance()->isFileExist(name)) break;
        engine::Sprite* page = engine::Sprite::create(name);
        if (!page) break;
        pages->addObject(page);
    }
}

}  // namespace

CampaignLayer* CampaignLayer::create() {
    auto* layer = new CampaignLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void CampaignLayer::createOverlay() { engine::logDebug("CampaignLayer::createOverlay()"); }

engine::Sprite* CampaignLayer::createBackground() {
    engine::Sprite* frame = engine::Sprite::create(kFramePicture);
    if (frame) frame->setAnchorPoint(engine::Vec2(0, 0));
    return frame;
}

engine::Array* CampaignLayer::createImages() {
    m_pageCount = 0;
    engine::Array* pages = engine::Array::create();
    // The open lottery of category 1; none open reads as lottery 0.
    unsigned long gachaId = 0;
    if (engine::Dictionary* gacha = DbUtilities::sharedInstance()->getGacha(1)) {
        if (engine::String* id = dynamic_cast<engine::String*>(gacha->objectForKey("id")))
            gachaId = std::strtoul(id->getCString(), nullptr, 10);
    }
    // Both name patterns write here; each lambda returns a copy, so the next name may overwrite
    // it.
    char name[128];
    addPages(pages, kMaxPages, [&](int n) {
        std::snprintf(name, sizeof name, "dlc/gacha/menu/gachabg_%lu_%d.png", gachaId, n);
        return std::string(name);
    });
    if (pages->count() == 0) {
        addPages(pages, kMaxPages, [&](int n) {
            std::snprintf(name, sizeof name, "dlc/gacha/menu/gachabg_%d.png", n);
            return std::string(name);
        });
    }
    if (pages->count() == 0) {
        if (engine::Sprite* page = engine::Sprite::create("dlc/gacha/menu/gachabg.png")) pages->addObject(page);
    }
    // The anchor lies 15% up the picture, so a page 200 high reaches 30 below its position.
    for (engine::Ref* page : *pages) static_cast<engine::Sprite*>(page)->setAnchorPoint(engine::Vec2(0, 0.15f));
    m_pageCount = static_cast<int>(pages->count());
    return pages;
}
