/*
 * Runs the steps of a story as small state machines: each update call does one frame's share of
 * work through the story layer and answers true once the step is done. A talk or wipe step sets
 * its state back before it answers true, so the same object can run again when the story returns
 * to it. The closing step leaves through the layer's finish call instead and answers false
 * throughout.
 */
#include "Story/StoryScript.h"

#include "Story/StoryScene.h"
#include "engine/sprite/Sprite.h"

// ---- the end ----

bool ssTouchScreen::update() {
    if (m_state == 0) {
        m_layer->set_visible_touch_screen(true);
        m_layer->take_tap();  // a tap of the step before does not count
        m_state = 1;
        return false;
    }
    // Only a tap ends the story: a held skip button does not.
    if (m_state != 1 || !m_layer->take_tap()) return false;
    m_layer->set_visible_touch_screen(false);
    m_layer->finish(m_endType);
    // A story the tutorial ends stays up until its script moves on, and each
    // further tap tells the tutorial again: the first may have come before
    // the tutorial's overlay was up, and would leave the player waiting.
    m_state = m_endType == 5 ? 1 : 2;
    return false;
}

// ---- speech ----

ssTalk::ssTalk(StoryLayer* layer, const story::StoryLine& line, std::vector<story::StoryTextPiece> pieces)
    : StoryScript(layer, kKindTalk),
      m_balloon(line.balloon),
      m_portraits{line.portraitLeft, line.portraitRight},
      m_speakers{line.speakerLeft, line.speakerRight},
      m_pieces(std::move(pieces)) {}

// With n pieces, m_typed counts 0 to n while typing and n + 1 while waiting for a tap. For three
// pieces it ends at 3, becomes 4 with the arrow, and goes back to 0 on leaving.
bool ssTalk::update() {
    const std::size_t length = m_pieces.size();
    if (!m_begun) {
        m_begun = true;
        m_layer->set_talk_robot(m_portraits, m_speakers);
        m_layer->set_visible_br(false);
        m_layer->scrollBalloon();
        if (m_shownBefore) {
            m_typed = length;
        } else {
            m_typed = 0;
            m_layer->createBalloon(m_balloon, m_speakers);
        }
    }
    if (m_typed < length) {
        // set_talk_text must report at least one piece here or the loop would not end, and must
        // not run past the end, since the arrow needs m_typed to land exactly on length.
        if (m_layer->is_touch_next() || m_layer->is_touch_skip()) {
            // Everything at once, whatever the pace.
            while (m_typed < length) m_typed += static_cast<std::size_t>(m_layer->set_talk_text(m_pieces, m_typed, false));
        } else {
            m_typed += static_cast<std::size_t>(m_layer->set_talk_text(m_pieces, m_typed));
        }
    }
    if (m_typed == length) {
        m_typed = length + 1;
        m_layer->set_visible_br(true);
        if (!m_shownBefore) {
            m_shownBefore = true;
            m_layer->swapBalloon();
        }
        // The wait for a tap starts with the next frame, so the frame that completes the text
        // cannot also leave the step.
        return false;
    }
    if (m_typed > length) {
        if (!m_layer->is_touch_next() && !m_layer->is_touch_skip()) return false;
        m_typed = 0;
        m_begun = false;
        m_layer->set_visible_br(false);
        return true;
    }
    return false;
}

void ssTalk::prev() {
    m_typed = 0;
    m_begun = false;
    m_layer->deleteBalloon();
}

// ---- wipes ----

ssWipe::ssWipe(StoryLayer* layer, int type, int backgroundBack, int backgroundForward)
    : StoryScript(layer, kKindOther),
      m_type(type),
      m_backgroundBack(backgroundBack),
      m_backgroundForward(backgroundForward),
      m_state(type == 0 ? 0 : 3) {}

// Asked at the moment of the change, not at construction, because the direction is known only
// while the story runs. A direction of 0 counts as forward.
int ssWipe::background() const {
    return m_layer->get_script_code_dir() < 0 ? m_backgroundBack : m_backgroundForward;
}

bool ssWipe::update() {
    // Type 0 goes through states 0, 1, 2 and changes the background after the first wipe has
    // stopped; other types go through 3, 4, 5 and change it once 0.6 of frame time has added up.
    switch (m_state) {
        case 0:
            m_layer->wipe_in(0);
            m_state = 1;
            return false;
        case 1:
            if (m_layer->isWipeRunning()) return false;
            m_layer->wipe_out(background());
            m_state = 2;
            return false;
        case 2:
            if (m_layer->isWipeRunning()) return false;
            m_state = 0;
            return true;
        case 3:
            m_layer->wipe_in(m_type);
            m_elapsed = 0.0f;
            m_state = 4;
            return false;
        case 4:
            m_elapsed += m_layer->getFrameTime();
            if (m_elapsed < 0.6f) return false;
            m_layer->turn_load_bg(background());
            m_state = 5;
            return false;
        case 5:
            if (m_layer->isWipeRunning()) return false;
            m_state = 3;
            return true;
        default:
            m_state = m_type == 0 ? 0 : 3;
            return false;
    }
}

// ---- backgrounds ----

bool ssLoadBg::update() {
    m_layer->load_bg(m_background);
    return true;
}

bool ssMoveBg::update() {
    m_layer->move_bg();
    return true;
}
