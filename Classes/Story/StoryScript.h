// The steps of a story: one per script line. The story layer runs the
// current step every frame; a step answers true when it is done and the
// layer moves on (or back) by its direction.
#pragma once

#include <string>
#include <vector>

#include "Story/StoryScriptReader.h"

class StoryLayer;

class StoryScript {
public:
    enum Kind { kKindOther = 0, kKindTalk = 2 };

    StoryScript(StoryLayer* layer, int kind) : m_layer(layer), m_kind(kind) {}
    virtual ~StoryScript() = default;
    StoryScript(const StoryScript&) = delete;
    StoryScript& operator=(const StoryScript&) = delete;

    int getKind() const { return m_kind; }
    // Going back over the step.
    virtual void prev() {}
    // One frame; true when the step is done.
    virtual bool update() = 0;

protected:
    StoryLayer* m_layer;  // the layer owns the step
    int m_kind;
};

// The end of the story: a dimmed screen waiting for a tap.
class ssTouchScreen : public StoryScript {
public:
    ssTouchScreen(StoryLayer* layer, int endType) : StoryScript(layer, kKindOther), m_endType(endType) {}
    bool update() override;
    int getState() const { return m_state; }

private:
    int m_endType;
    int m_state = 0;  // 0 not yet shown, 1 waiting, 2 left
};

// A speech balloon typed piece by piece.
class ssTalk : public StoryScript {
public:
    ssTalk(StoryLayer* layer, const story::StoryLine& line, std::vector<story::StoryTextPiece> pieces);
    bool update() override;
    void prev() override;

    int getBalloon() const { return m_balloon; }
    const int* getPortraits() const { return m_portraits; }
    const int* getSpeakers() const { return m_speakers; }
    bool isNarration() const { return m_speakers[0] == 0 && m_speakers[1] == 0; }
    const std::vector<story::StoryTextPiece>& getPieces() const { return m_pieces; }
    // Pieces typed so far (the length + 1 once the arrow shows).
    std::size_t getTyped() const { return m_typed; }
    bool isShownBefore() const { return m_shownBefore; }

private:
    int m_balloon;
    int m_portraits[2];
    int m_speakers[2];
    std::vector<story::StoryTextPiece> m_pieces;
    std::size_t m_typed = 0;
    bool m_begun = false;
    bool m_shownBefore = false;
};

// A wipe to a new background; the background depends on the direction.
class ssWipe : public StoryScript {
public:
    ssWipe(StoryLayer* layer, int type, int backgroundBack, int backgroundForward);
    bool update() override;
    int getState() const { return m_state; }

private:
    int background() const;
    int m_type;
    int m_backgroundBack;
    int m_backgroundForward;
    int m_state;
    float m_elapsed = 0.0f;
};

// A new background at once.
class ssLoadBg : public StoryScript {
public:
    ssLoadBg(StoryLayer* layer, int background) : StoryScript(layer, kKindOther), m_background(background) {}
    bool update() override;

private:
    int m_background;
};

// The background glides aside (or back while going back).
class ssMoveBg : public StoryScript {
public:
    explicit ssMoveBg(StoryLayer* layer) : StoryScript(layer, kKindOther) {}
    bool update() override;
};
