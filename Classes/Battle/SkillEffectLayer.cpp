/*
 * Plays the cut-in animations of command and team skills over the running scene. A cut-in draws
 * its name, number and portraits into render textures, hooks them in place of the animation's
 * images, creates the animation in the shared ParticleLayer and clears the hooks again. watch then
 * polls the player, and finish calls the callback and removes the layer once the animation stops.
 * The render textures are reused between cut-ins while prepareCanvases keeps them.
 * StartupSkillEffectLayer shows a list of one-member team cut-ins, one per interval.
 */
#include "Battle/SkillEffectLayer.h"

#include <algorithm>
#include <cstdio>

#include "Data/CommandSkillTemplate.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Data/DbUtilities.h"
#include "Data/WeaponTemplate.h"
#include "Data/WeaponTemplateManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"

namespace {

constexpr const char* kSkillFont = "fonts/bitmap/skill_name.fnt";
constexpr const char* kTutorialSkillName = "アルティメットブレイク";
constexpr const char* kErrorSkillName = "エラー";
constexpr int kTutorialSkillNumber = 5000;
constexpr int kSeMember = 9021;
// Puts a cut-in above the scene's children with a lower z order.
constexpr int kCutInZ = 1000;

// The canvases of a screen's cut-ins (see SkillEffectLayer::prepareCanvases),
// each retained here; empty while no screen keeps them.
struct Canvases {
    bool kept = false;
    std::vector<engine::RenderTexture*> textures;
};

// The list is built on first use and shared by all cut-ins.
Canvases& canvases() {
    static Canvases all;
    return all;
}

// A new canvas held by the list alone (not autoreleased), so that it is free
// again as soon as the cut-in that draws into it goes; null when it cannot
// be made.
engine::RenderTexture* newKeptCanvas(int width, int height) {
    auto* texture = new engine::RenderTexture();
    if (!texture->initWithSize(width, height)) {
        texture->release();
        return nullptr;
    }
    canvases().textures.push_back(texture);
    return texture;
}

// A render texture of the given size to draw into: a kept canvas nobody else
// holds, else a new one (kept from then on while canvases are kept); null
// when it cannot be made.
engine::RenderTexture* canvas(int width, int height) {
    // A kept canvas counts as taken only once the caller retains it. Two requests for the same
    // size without a retain between them can return the same canvas, and the second drawing would
    // replace the first.
    Canvases& all = canvases();
    if (!all.kept) return engine::RenderTexture::create(width, height);
    for (engine::RenderTexture* texture : all.textures) {
        if (texture->getPixelsWide() == width && texture->getPixelsHigh() == height &&
            texture->getReferenceCount() == 1)
            return texture;
    }
    return newKeptCanvas(width, height);
}

// Draws one node into a render texture of the given size (cleared first);
// null when it cannot be made.
engine::RenderTexture* drawInto(int width, int height, engine::Node* node) {
    engine::RenderTexture* texture = canvas(width, height);
    if (!texture) return nullptr;
    // The clear is needed because a reused canvas still holds its last drawing. With a null node
    // the result is a fully transparent picture.
    texture->beginWithClear(0, 0, 0, 0);
    if (node) texture->visitNode(node);
    texture->end();
    return texture;
}

void addToRunningScene(engine::Node* layer) {
    // Without a running scene the layer gets no parent and goes with the autorelease pool.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene) scene->addChild(layer, kCutInZ);
}

// The key serves both as the index of the portrait cache and as the image name hooked in the
// animation, so both uses depend on its form. Member 2 of 3 gives unseen_bg_3_2.png.
std::string cacheKey(int members, int index) {
    char key[48];
    std::snprintf(key, sizeof key, "unseen_bg_%d_%d.png", members, index);
    return key;
}

}  // namespace

// ---- common ----

// The name and number canvases of both kinds and the command cut-in's
// picture, made and drawn once so that their render targets exist.
void SkillEffectLayer::prepareCanvases(int teamMembers) {
    Canvases& all = canvases();
    all.kept = true;
    // How many canvases of each size one cut-in holds at most.
    std::map<std::pair<int, int>, int> needed = {{{1024, 128}, 1}, {{300, 75}, 1}, {{1024, 1450}, 1},
                                                 {{512, 64}, 1}, {{135, 38}, 1}};
    // Stops at 5 because a team cut-in shows no more members than that.
    for (int members = 1; members <= std::min(teamMembers, 5); ++members) {
        std::map<std::pair<int, int>, int> masks;
        for (int index = 1; index <= members; ++index) {
            char file[64];
            std::snprintf(file, sizeof file, "dlc/named_ssba/unseen_bg_%d_%d.png", members, index);
            if (engine::Texture2D* mask = engine::TextureCache::getInstance()->addImage(file))
                ++masks[{mask->getPixelsWide(), mask->getPixelsHigh()}];
        }
        // The largest number for one team size is taken, not the sum. If two members need 2 masks
        // of a size and three members need 3, then 3 canvases are made.
        for (const auto& entry : masks) needed[entry.first] = std::max(needed[entry.first], entry.second);
    }
    for (const auto& entry : needed) {
        // Canvases already in the list are counted first, so a repeated call makes only those
        // still lacking.
        int have = 0;
        for (engine::RenderTexture* texture : all.textures)
            if (texture->getPixelsWide() == entry.first.first && texture->getPixelsHigh() == entry.first.second) ++have;
        for (; have < entry.second; ++have) {
            // Drawn once so that its render target exists.
            engine::RenderTexture* texture = newKeptCanvas(entry.first.first, entry.first.second);
            // A failure ends the work for this size only; the other sizes are still tried.
            if (!texture) break;
            texture->beginWithClear(0, 0, 0, 0);
            texture->end();
        }
    }
}

// Gives up the list's references. A canvas that a cut-in or the portrait cache still holds lives
// on until that holder releases it, and later requests get textures that are not kept.
void SkillEffectLayer::releaseCanvases() {
    Canvases& all = canvases();
    all.kept = false;
    std::vector<engine::RenderTexture*> textures;
    textures.swap(all.textures);
    for (engine::RenderTexture* texture : textures) texture->release();
}

std::size_t SkillEffectLayer::canvasCount() { return canvases().textures.size(); }

SkillEffectLayer::~SkillEffectLayer() {
    if (m_watched) m_watched->release();
    if (m_nameTexture) m_nameTexture->release();
    if (m_numberTexture) m_numberTexture->release();
    if (m_argument) m_argument->release();
}

// Finds the texts in a fixed order: the tutorial's team skill, a command skill, a weapon, then the
// error name. A number of -1 means that the skill has none to show.
void SkillEffectLayer::skillTexts(int skillId, bool tutorial, std::string& name, int& number) {
    if (tutorial && skillId >= kTeamIdStart) {
        name = kTutorialSkillName;
        number = kTutorialSkillNumber;
        return;
    }
    if (CommandSkillTemplate* skill = CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(skillId)) {
        name = skill->getName();
        number = skill->getDamage();
        return;
    }
    if (WeaponTemplate* weapon = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(skillId)) {
        name = weapon->getWeaponName();
        number = -1;
        return;
    }
    name = kErrorSkillName;
    number = -1;
}

bool SkillEffectLayer::init(int skillId) {
    if (!engine::Layer::init()) return false;
    m_cutinEffects = ParticleLayer::sharedCutin();
    m_cutinEffects->reset();
    // The effect layer is shared and a node can have only one parent, so it must leave an earlier
    // cut-in before it is added here.
    if (m_cutinEffects->getParent()) m_cutinEffects->removeFromParent();
    addChild(m_cutinEffects);
    skillTexts(skillId, TutorialLayer::isFound(), m_skillName, m_skillNumber);
    // No number is shown for a skill without one.
    char number[24] = "";
    if (m_skillNumber >= 0) std::snprintf(number, sizeof number, "%d", m_skillNumber);
    if (skillId < kTeamIdStart) {
        engine::LabelBMFont* name = engine::LabelBMFont::create(m_skillName, kSkillFont);
        if (name) {
            name->setPosition(512, 64);
            float width = name->getContentSize().width;
            // Only names that are too wide shrink: one twice as wide as kNameWidthMax gets scale
            // 0.5, in height as well.
            m_nameScale = width > kNameWidthMax ? kNameWidthMax / width : 1.0f;
            name->setScale(m_nameScale);
        }
        // The name and number textures are not retained until the end of init. This works because
        // their sizes differ, so the second request cannot return the first canvas.
        m_nameTexture = drawInto(1024, 128, name);
        engine::LabelBMFont* value = engine::LabelBMFont::create(number, kSkillFont);
        if (value) {
            value->setPosition(150, 45);
            value->setScale(0.7f);
        }
        m_numberTexture = drawInto(300, 75, value);
        // Hooks are set by image name and have to be in place before the subclass creates its
        // animation.
        if (m_nameTexture) SSImageList::hookTexture("skill_cutin_name.png", m_nameTexture->getTexture());
        if (m_numberTexture) SSImageList::hookTexture("skill_number.png", m_numberTexture->getTexture());
    } else {
        char file[64];
        std::snprintf(file, sizeof file, "dlc/skill_cutin/teamSkill_%d.png", skillId);
        engine::Sprite* picture = engine::Sprite::create(file);
        if (picture) picture->setPosition(256, 32);
        m_nameTexture = drawInto(512, 64, picture);
        engine::LabelBMFont* value = engine::LabelBMFont::create(number, kSkillFont);
        if (value) {
            value->setPosition(67, 23);
            value->setScale(0.375f);
        }
        m_numberTexture = drawInto(135, 38, value);
        if (m_nameTexture) SSImageList::hookTexture("teamskill_cutin_name.png", m_nameTexture->getTexture());
        if (m_numberTexture) SSImageList::hookTexture("teamskill_number.png", m_numberTexture->getTexture());
    }
    // These references keep the drawn pictures for the whole cut-in; the destructor gives them
    // back.
    if (m_nameTexture) m_nameTexture->retain();
    if (m_numberTexture) m_numberTexture->retain();
    // Stays on while the subclass creates its animation; the subclass turns it off again at the
    // end of that step.
    m_cutinEffects->setIgnoreCache(true);
    return true;
}

// The player is retained so that it can still be asked whether it plays after others let go of it.
// A null player is allowed: the first check then finishes the cut-in, and the callback still runs.
void SkillEffectLayer::watch(SSPlayer* player) {
    if (m_watched) m_watched->release();
    m_watched = player;
    if (m_watched) m_watched->retain();
    schedule(engine::schedule_selector(&SkillEffectLayer::checkIsSspPlaying));
}

void SkillEffectLayer::setOnFinishedCallback(engine::Ref* target, engine::SEL_CallFuncO selector,
                                             engine::Ref* argument) {
    m_target.reset(target);
    m_selector = selector;
    // The new argument is retained before the old one is released, so passing the same object
    // again does not destroy it.
    if (argument) argument->retain();
    if (m_argument) m_argument->release();
    m_argument = argument;
}

void SkillEffectLayer::checkIsSspPlaying(float) {
    if (m_watched && m_watched->isPlaying()) return;
    finish();
}

// Ends the cut-in once, even if the callback calls it again. The callback runs while the layer is
// still in the scene with its children. No member may be touched after the last release, which can
// destroy the layer.
void SkillEffectLayer::finish() {
    if (m_finished) return;
    m_finished = true;
    unscheduleAllSelectors();
    retain();  // the callback may drop the last other reference
    if (engine::Ref* target = m_target.get()) {
        if (m_selector) (target->*m_selector)(m_argument);
    }
    // Also switched off here, as the effect layer is shared with later cut-ins.
    m_cutinEffects->setIgnoreCache(false);
    removeAllChildrenWithCleanup(true);
    removeFromParentAndCleanup(true);
    release();
}

// ---- command skill ----

CommandSkillEffectLayer* CommandSkillEffectLayer::show(int skillId, int cardId) {
    auto* layer = new CommandSkillEffectLayer();
    if (!layer->init(skillId, cardId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    addToRunningScene(layer);
    return layer;
}

CommandSkillEffectLayer::~CommandSkillEffectLayer() {
    if (m_unitTexture) m_unitTexture->release();
    if (m_emptyTexture) m_emptyTexture->release();
}

bool CommandSkillEffectLayer::init(int skillId, int cardId) {
    if (!SkillEffectLayer::init(skillId)) return false;
    // The unit's picture over the whole 1024 by 1450 image.
    engine::Sprite* unit = misc::createUnitSprite(cardId);
    if (unit) {
        const engine::Size size = unit->getContentSize();
        unit->setAnchorPoint(engine::Vec2(0, 0));
        if (size.width > 0 && size.height > 0) {
            // Each axis is stretched by itself to fill the canvas: a 512 by 725 picture gets 2 and
            // 2. The anchor in the corner makes it start at the canvas origin.
            unit->setScaleX(1024.0f / size.width);
            unit->setScaleY(1450.0f / size.height);
        }
    }
    // Without a unit picture the canvas is only cleared, and the transparent result is still
    // hooked in.
    m_unitTexture = drawInto(1024, 1450, unit);
    if (m_unitTexture) {
        m_unitTexture->retain();
        SSImageList::hookTexture("unit.png", m_unitTexture->getTexture());
    }
    // Zero in all four channels makes this 8 by 8 picture fully transparent, so the image it
    // replaces does not show.
    const unsigned char clearPixels[8 * 8 * 4] = {};
    m_emptyTexture = engine::Texture2D::createWithData(clearPixels, 8, 8, "<skill cut-in empty>");
    if (m_emptyTexture) {
        m_emptyTexture->retain();
        SSImageList::hookTexture("skill_cutin2.png", m_emptyTexture);
    }
    // An id without a command skill, such as a weapon's, keeps element 0 and uses the background
    // of that number.
    int element = 0;
    if (CommandSkillTemplate* skill = CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(skillId))
        element = skill->getElementIds();
    char file[64];
    std::snprintf(file, sizeof file, "dlc/skill_cutin/bg/%d.png", element);
    if (engine::Texture2D* background = engine::TextureCache::getInstance()->addImage(file))
        SSImageList::hookTexture("skill_cutin.png", background);
    // All hooks must be set before this call and are cleared right after it, so they do not reach
    // animations created later.
    watch(m_cutinEffects->createSsba("skill_cutin_anime_1", misc::getScreenXY(480, 320), 0, false, false));
    SSImageList::clearHooking();
    m_cutinEffects->setIgnoreCache(false);
    if (!m_watched) engine::log("CommandSkillEffectLayer: no cut-in animation for skill %d", skillId);
    // The unit's line fades in, stays a second and fades out.
    ZVLabel* line = ZVLabel::create(DbUtilities::sharedInstance()->getSkillserif(cardId), misc::getScreenRate(48));
    if (line) {
        line->setPosition(misc::getScreenXY(480, 240));
        // Hidden from the start, so the line does not flash up before the fade-in takes its first
        // step. It is a child of this layer and goes with it if the animation ends before the 1.75
        // seconds are over.
        line->setOpacity(0);
        line->runAction(engine::Sequence::create(engine::FadeIn::create(0.25f), engine::DelayTime::create(1.0f),
                                                 engine::FadeOut::create(0.5f)));
        addChild(line, 10);
        m_skillLine = line;
    }
    return true;
}

// On a screen 640 high the band runs from 190 to 590 over the full width; other heights scale it,
// so 1280 gives 380 to 1180.
engine::Rect CommandSkillEffectLayer::band() {
    const float h = misc::getDisplayHT();
    return engine::Rect(0, h * 190.0f / 640.0f, misc::getDisplayWD(), h * 400.0f / 640.0f);
}

void CommandSkillEffectLayer::visit(engine::Renderer& renderer, const engine::AffineTransform& parentWorld) {
    // Returns before the scissor is pushed, so each push has its pop.
    if (!isVisible()) return;
    renderer.pushScissor(band());
    SkillEffectLayer::visit(renderer, parentWorld);
    renderer.popScissor();
}

// ---- team skill ----

std::map<std::string, engine::RenderTexture*> UniteSkillEffectLayer::m_rtCache;

UniteSkillEffectLayer* UniteSkillEffectLayer::show(int members, int skillId, float x, float y) {
    auto* layer = new UniteSkillEffectLayer();
    if (!layer->init(members, skillId, x, y)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    addToRunningScene(layer);
    return layer;
}

bool UniteSkillEffectLayer::init(int members, int skillId, float x, float y) {
    if (!SkillEffectLayer::init(skillId)) return false;
    // Bounds the count to 1 to 5, so it can be used below for the sounds, the hooks and the
    // animation name.
    m_members = std::clamp(members, 1, 5);
    // One sound a member, 0.2 s apart.
    m_soundsLeft = m_members;
    // The repeat count excludes the first call, so 3 members are scheduled with 2 repeats.
    // m_soundsLeft bounds the sounds on its own as well.
    schedule(engine::schedule_selector(&UniteSkillEffectLayer::cutinPlaySE), 0.2f,
             static_cast<unsigned>(m_members - 1), 0.2f);
    // A member without a picture made by the caller keeps the animation's own
    // image (no other card's portrait stands in for it).
    for (int i = 1; i <= m_members; ++i) {
        if (engine::RenderTexture* texture = cached(m_members, i))
            SSImageList::hookTexture(cacheKey(m_members, i), texture->getTexture());
    }
    char name[48];
    std::snprintf(name, sizeof name, "teamskill_unite_anime_%d", m_members);
    engine::Director* director = engine::Director::getInstance();
    // The former state is remembered so that a pause set by someone else is not ended here.
    const bool wasPaused = director->isPaused();
    director->pause();
    SSPlayer* player = m_cutinEffects->createSsba(name, misc::getScreenXY(x, y), 0, false, false);
    if (!wasPaused) director->resume();
    watch(player);
    SSImageList::clearHooking();
    m_cutinEffects->setIgnoreCache(false);
    if (!m_watched) engine::log("UniteSkillEffectLayer: no cut-in animation %s", name);
    return true;
}

void UniteSkillEffectLayer::cutinPlaySE(float) {
    if (m_soundsLeft <= 0) return;
    --m_soundsLeft;
    misc::playSe(kSeMember);
}

// The texture returned still belongs to the cache; null means that no picture was made for this
// member.
engine::RenderTexture* UniteSkillEffectLayer::cached(int members, int index) {
    auto found = m_rtCache.find(cacheKey(members, index));
    return found == m_rtCache.end() ? nullptr : found->second;
}

engine::RenderTexture* UniteSkillEffectLayer::makeCache(int members, int index, int cardId) {
    char maskFile[64], portraitFile[64];
    std::snprintf(maskFile, sizeof maskFile, "dlc/named_ssba/unseen_bg_%d_%d.png", members, index);
    std::snprintf(portraitFile, sizeof portraitFile, "dlc/chara/picture/%05d.png", cardId);
    // Pictures loaded only for this cache leave the picture cache again; one
    // the battle already holds (a preloaded portrait) stays in it.
    engine::TextureCache* pictures = engine::TextureCache::getInstance();
    // Must be asked before the sprites are created, because loading them puts their pictures into
    // the cache.
    const bool maskWasCached = pictures->textureForKey(maskFile) != nullptr;
    const bool portraitWasCached = pictures->textureForKey(portraitFile) != nullptr;
    engine::Sprite* mask = engine::Sprite::create(maskFile);
    if (!mask) return nullptr;
    const engine::Size size = mask->getContentSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // The canvas takes the size of the mask, and the portrait is stretched to it below.
    engine::RenderTexture* texture = canvas(width, height);
    if (!texture) return nullptr;
    mask->setAnchorPoint(engine::Vec2(0, 0));
    mask->setBlendFunc(engine::BlendFunc{engine::blend::DST_ALPHA, engine::blend::ZERO});
    engine::Sprite* portrait = engine::Sprite::create(portraitFile);
    texture->beginWithClear(0, 0, 0, 0);
    if (portrait) {
        portrait->setAnchorPoint(engine::Vec2(0, 0));
        const engine::Size own = portrait->getContentSize();
        if (own.width > 0 && own.height > 0) {
            portrait->setScaleX(size.width / own.width);
            portrait->setScaleY(size.height / own.height);
        }
        // Three passes cut the portrait to the mask's shape. The first copies the portrait, the
        // second leaves the mask times the portrait's alpha, and the third writes the portrait
        // times the alpha now stored. For an opaque portrait, mask alpha 0.5 halves the colours,
        // and mask alpha 0 leaves nothing.
        portrait->setBlendFunc(engine::BlendFunc{engine::blend::ONE, engine::blend::ZERO});
        texture->visitNode(portrait);
        texture->visitNode(mask);
        portrait->setBlendFunc(engine::BlendFunc{engine::blend::DST_ALPHA, engine::blend::ZERO});
        texture->visitNode(portrait);
    } else {
        texture->visitNode(mask);
    }
    texture->end();
    const std::string key = cacheKey(members, index);
    auto found = m_rtCache.find(key);
    // The old picture keeps its reference until here, so canvas() cannot have returned it for the
    // new drawing.
    if (found != m_rtCache.end()) found->second->release();
    texture->retain();
    m_rtCache[key] = texture;
    // Done only after drawing, when the cache entries are no longer needed.
    if (!maskWasCached) pictures->removeTextureForKey(maskFile);
    if (portrait && !portraitWasCached) pictures->removeTextureForKey(portraitFile);
    return texture;
}

// Releases the references taken by makeCache. A kept canvas that nobody else holds is then free
// for the next drawing.
void UniteSkillEffectLayer::clearCache() {
    for (auto& entry : m_rtCache) entry.second->release();
    m_rtCache.clear();
}

// ---- start-up queue ----

StartupSkillEffectLayer* StartupSkillEffectLayer::show(const std::vector<SseInfo>& requests) {
    auto* layer = new StartupSkillEffectLayer();
    if (!layer->init(requests)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    addToRunningScene(layer);
    return layer;
}

bool StartupSkillEffectLayer::init(const std::vector<SseInfo>& requests) {
    if (!engine::Layer::init()) return false;
    m_requests = requests;
    // The list is worked through from its end, so the last request is shown first.
    m_position = m_requests.size();
    // The first cut-in appears at once and the others follow by timer. With an empty list this
    // call does nothing lasting; the timer set below then removes the layer after one interval.
    step(0);
    schedule(engine::schedule_selector(&StartupSkillEffectLayer::step), kInterval);
    return true;
}

float StartupSkillEffectLayer::heightForOrder(int order) {
    static const float heights[3] = {320.0f, 480.0f, 160.0f};
    // The double remainder keeps the index at 0 to 2 for negative orders too: -1 gives 2 and
    // height 160, 4 gives 1 and height 480.
    return heights[((order % 3) + 3) % 3];
}

void StartupSkillEffectLayer::step(float) {
    // Reached one interval after the last request, so the layer outlasts the start of its last
    // cut-in by that time.
    if (m_position == 0) {
        unscheduleAllSelectors();
        if (getParent()) removeFromParentAndCleanup(true);
        return;
    }
    const SseInfo request = m_requests[--m_position];
    // show reads the portrait from the cache, so it must be made first. Clearing before that keeps
    // the previous card's portrait from appearing if the new one cannot be made.
    UniteSkillEffectLayer::clearCache();
    UniteSkillEffectLayer::makeCache(1, 1, static_cast<int>(request.cardId));
    const float y = heightForOrder(request.order);
    UniteSkillEffectLayer::show(1, static_cast<int>(request.weaponSkillId), 480, y);
    m_shown.push_back(Shown{request.cardId, request.weaponSkillId, y});
}

void StartupSkillEffectLayer::onExit() {
    // The cache is static and would otherwise hold the last portrait after this layer has left the
    // scene.
    UniteSkillEffectLayer::clearCache();
    engine::Layer::onExit();
}
