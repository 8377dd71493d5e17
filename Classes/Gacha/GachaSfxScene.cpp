/*
 * Runs the draw presentation as a chain of scheduled steps. The effect is fixed in init, before
 * the tap; onPushedStart leads to playPutCoinSs and playBranchSs, from where silver and gold go on
 * through playBranch2Ss, playVideo and whiteOut, while copper goes straight to gotoResult. Steps
 * that wait for an animation are scheduled repeatedly, return while it is playing and unschedule
 * themselves before moving on. The animations come from the shared ParticleLayer, and m_machine
 * points at the current one.
 */
#include "Gacha/GachaSfxScene.h"

#include "Gacha/GachaGetScene.h"
#include "Gacha/GachaSfxJudge.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SSPlayer.h"
#include "Misc/SceneRoad.h"
#include "engine/base/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

GachaSfxScene* GachaSfxScene::create(int type) {
    auto* scene = new GachaSfxScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // If the layer cannot be made, the scene is still returned, without a child and with getLayer
    // null.
    scene->m_layer = GachaSfxLayer::create(type);
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

GachaSfxLayer* GachaSfxLayer::create(int type) {
    auto* layer = new GachaSfxLayer();
    if (!layer->init(type)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Covers a layer destroyed before gotoResult, whose looping sound would otherwise play on.
GachaSfxLayer::~GachaSfxLayer() { stopLoopingSe(); }

// Example: "gacha_silver01" with the coin type gives "gacha_silver01_zeltcoin".
std::string GachaSfxLayer::machineName(const char* stem, int type) {
    return std::string(stem) + (type == kGachaTypeCoin ? "_zeltcoin" : "_zeltgold");
}

bool GachaSfxLayer::init(int type) {
    if (!engine::Layer::init()) return false;
    m_names = {"gacha_copper_zeltcoin",  "gacha_copper_zeltgold",  "gacha_emblem",
               "gacha_kyotu_zeltcoin",   "gacha_kyotu_zeltgold",   "gacha_silver_zeltcoin",
               "gacha_silver_zeltgold",  "gacha_silver01_zeltcoin", "gacha_silver01_zeltgold",
               "gacha_silver02_zeltcoin", "gacha_silver02_zeltgold", "gacha_gold_zeltcoin",
               "gacha_gold_zeltgold",    "gacha_gold01_zeltcoin",  "gacha_gold01_zeltgold",
               "gacha_gold02_zeltcoin",  "gacha_gold02_zeltgold",  "gacha_whiteout"};
    m_type = type == kGachaTypeCoin ? kGachaTypeCoin : kGachaTypeOther;
    // The judge reads the last draw answer from ApiManager, so that answer must be there before
    // this layer is created.
    m_effect = GachaSfxJudge::sharedInstance()->getSfxId();
    m_pattern = gachaSfxPattern(m_effect);
    m_movie = gachaSfxMovie(m_effect) != nullptr;
    m_nextSe = kFirstSe;

    ParticleLayer* effects = ParticleLayer::shared();
    effects->reset();
    addChild(effects, 1);
    // Created and stopped at once: the machine waits for playPutCoinSs to start it.
    m_machine = play(machineName("gacha_kyotu", m_type));
    if (m_machine) m_machine->stop();

    m_tap = engine::Sprite::create("dlc/gacha/sfx/tap.png");
    if (m_tap) {
        m_tap->setPosition(misc::getScreenXY(480, 390));
        m_tap->setScale(0.8f);
        m_tap->setOpacity(0);
        m_tap->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::EaseInOut::create(engine::FadeIn::create(2.0f), 2.0f),
                                     engine::EaseInOut::create(engine::FadeOut::create(2.0f), 2.0f))));
        addChild(m_tap, 5);
    }
    // The button is as large as the display, so a tap anywhere starts the draw.
    m_startButton = misc::createControlButton(engine::Size(misc::getDisplayWD(), misc::getDisplayHT()));
    if (m_startButton) {
        m_startButton->setPosition(misc::getScreenCenter());
        m_startButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&GachaSfxLayer::onPushedStart),
                                                           engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_startButton, 6);
    }
    return true;
}

// The stage decides the music, so entering the layer again after the tap does not bring back the
// menu music.
void GachaSfxLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(m_stage == kStageWaiting ? kMenuBgm : kDrawBgm, true);
}

SSPlayer* GachaSfxLayer::play(const std::string& name) {
    m_played.push_back(name);
    return ParticleLayer::shared()->createSsba(name, misc::getScreenXY(480, 320), 0.0f, false, false);
}

void GachaSfxLayer::onPushedStart(engine::Ref*, engine::ControlEvent) {
    // The stage leaves kStageWaiting on the first tap, so further taps cannot start a second
    // chain.
    if (m_stage != kStageWaiting) return;
    m_stage = kStageMachine;
    misc::playBgm(kDrawBgm, true);
    if (m_tap) m_tap->removeFromParentAndCleanup(true);
    m_tap = nullptr;
    if (m_startButton) m_startButton->removeFromParentAndCleanup(true);
    m_startButton = nullptr;
    scheduleOnce(engine::schedule_selector(&GachaSfxLayer::playPutCoinSs), 0.5f);
}

// Plays the sound numbers queued by playSound, one per call, in order.
void GachaSfxLayer::playSe(float) {
    if (m_pendingSounds.empty()) return;
    int number = m_pendingSounds.front();
    m_pendingSounds.erase(m_pendingSounds.begin());
    if (number == kLoopingSe) {
        stopLoopingSe();
        m_loopingSe = misc::playSe(number, true);
    } else {
        misc::playSe(number);
    }
}

// A delayed number is queued only when its time comes, right before playSe takes it from the
// front. Queued at once, it could be played in place of a sound with a shorter delay.
void GachaSfxLayer::playSound(int number, float delay) {
    if (delay <= 0.0f) {
        m_pendingSounds.push_back(number);
        playSe(0);
        return;
    }
    runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create([this, number] {
                                           m_pendingSounds.push_back(number);
                                           playSe(0);
                                       })));
}

void GachaSfxLayer::stopLoopingSe() {
    // -1 means no loop is running, so a second call stops nothing.
    if (m_loopingSe >= 0) misc::stopSe(m_loopingSe);
    m_loopingSe = -1;
}

void GachaSfxLayer::playPutCoinSs(float) {
    if (m_machine) m_machine->playAtOnce();
    // The numbers go up from 9025: 9025 at once, the looping 9026 two seconds later.
    playSound(m_nextSe++, 0.0f);
    playSound(m_nextSe++, 2.0f);
    if (m_pattern != kPatternCopper) scheduleOnce(engine::schedule_selector(&GachaSfxLayer::flashEmblem), 3.0f);
    schedule(engine::schedule_selector(&GachaSfxLayer::playBranchSs));
}

void GachaSfxLayer::flashEmblem(float) { m_emblem = play("gacha_emblem"); }

void GachaSfxLayer::playBranchSs(float) {
    // A missing machine counts as finished, so an animation that could not be created does not
    // hold up the chain.
    if (m_machine && m_machine->isPlaying()) return;
    unschedule(engine::schedule_selector(&GachaSfxLayer::playBranchSs));
    m_stage = kStageBranch;
    // Hidden before m_machine is pointed at the next animation, as this layer keeps no other
    // pointer to the old one.
    if (m_machine) m_machine->setVisible(false);
    switch (m_pattern) {
        case kPatternSilver:
            m_machine = play(machineName("gacha_silver", m_type));
            playSound(9027, 0.3f);
            playSound(9028, 0.4f);
            schedule(engine::schedule_selector(&GachaSfxLayer::playBranch2Ss));
            break;
        case kPatternGold:
            m_machine = play(machineName("gacha_gold", m_type));
            playSound(9027, 0.4f);
            playSound(9027, 0.7f);
            playSound(9028, 1.0f);
            schedule(engine::schedule_selector(&GachaSfxLayer::playBranch2Ss));
            break;
        default:
            m_machine = play(machineName("gacha_copper", m_type));
            playSound(9028, 1.0f);
            // Copper has no second branch, movie or white-out.
            schedule(engine::schedule_selector(&GachaSfxLayer::gotoResult));
            break;
    }
}

void GachaSfxLayer::playBranch2Ss(float) {
    if (m_machine && m_machine->isPlaying()) return;
    unschedule(engine::schedule_selector(&GachaSfxLayer::playBranch2Ss));
    m_stage = kStageBranch2;
    // For silver and gold the loop ends here; for copper it runs until gotoResult.
    stopLoopingSe();
    if (m_machine) m_machine->setVisible(false);
    // Example: gold without a movie on the coin machine plays "gacha_gold01_zeltcoin".
    const char* stem = m_pattern == kPatternGold ? (m_movie ? "gacha_gold02" : "gacha_gold01")
                                                 : (m_movie ? "gacha_silver02" : "gacha_silver01");
    m_machine = play(machineName(stem, m_type));
    schedule(engine::schedule_selector(&GachaSfxLayer::playVideo));
}

void GachaSfxLayer::playVideo(float) {
    if (m_machine && m_machine->isPlaying()) return;
    unschedule(engine::schedule_selector(&GachaSfxLayer::playVideo));
    if (m_movie) {
        // With the director paused, the 0.1 seconds before whiteOut only run down once the movie
        // is over.
        engine::Director::getInstance()->pause();
        misc::playSe(9030);
        engine::Size frame;
        if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) frame = view->getFrameSize();
        // The file follows m_pattern and not m_effect, so it still matches after
        // onPushedSwitchPattern has changed the pattern.
        const char* movie = m_pattern == kPatternGold ? "dlc/movie/gacha2.mp4" : "dlc/movie/gacha1.mp4";
        // The director runs again when the movie has finished (the host's report).
        Utilities::playVideoWithRect(movie, frame.width / 2, frame.height / 2.5f, frame.width / 2, frame.height / 2);
    }
    scheduleOnce(engine::schedule_selector(&GachaSfxLayer::whiteOut), 0.1f);
}

void GachaSfxLayer::whiteOut(float) {
    m_stage = kStageWhiteOut;
    m_whiteOut = play("gacha_whiteout");
    schedule(engine::schedule_selector(&GachaSfxLayer::gotoResult));
}

void GachaSfxLayer::gotoResult(float) {
    // On the copper path m_whiteOut is null, so only the machine is waited for.
    if ((m_machine && m_machine->isPlaying()) || (m_whiteOut && m_whiteOut->isPlaying())) return;
    unschedule(engine::schedule_selector(&GachaSfxLayer::gotoResult));
    m_stage = kStageDone;
    stopLoopingSe();
    if (m_whiteOut) m_whiteOut->setVisible(false);
    ParticleLayer::shared()->releaseBy(this);
    // The players belong to the effect layer just released, so the pointers to them are dropped.
    m_machine = m_whiteOut = m_emblem = nullptr;
    SceneRoad::replaceScene(GachaGetScene::create(nullptr));
}

void GachaSfxLayer::onPushedSwitchPattern() {
    // Steps 1 to 2, 2 to 3 and 3 back to 1. The steps read m_pattern when they run, so a switch
    // changes only those still to come.
    m_pattern = m_pattern % 3 + 1;
    engine::log("GachaSfxLayer pattern %s", m_pattern == 2 ? "銀" : m_pattern == 3 ? "金" : "銅");
}

void GachaSfxLayer::onPushedSwitchPlayVideo() {
    m_movie = !m_movie;
    engine::log("GachaSfxLayer movie %s", m_movie ? "再生する" : "再生しない");
}
