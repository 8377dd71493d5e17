// Actions that run over a duration.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Action.h"

namespace engine {

// Time-based action: step(dt) adds dt to the elapsed time and calls
// update(elapsed / duration), clamped to [0, 1]. The first step already
// advances by its dt.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    // ActionManager::addAction calls this as soon as the action is listed, even when the target is
    // paused, so whatever is read from the node here dates from that moment and not from the first
    // step.
    void startWithTarget(Node* target) override;
    // With a duration of 2, a first step of 0.5 gives update(0.25); a further step of 3 brings the
    // elapsed time to 3.5 and the clamp turns 1.75 into update(1).
    void step(float dt) override;
    bool isDone() const override;
    ActionInterval* copy() override { return nullptr; }
    // Classes without an override, such as MoveTo, ScaleTo, RotateTo, FadeTo and TintTo, answer
    // null here, so callers must test the result before using or chaining it.
    ActionInterval* reverse() override { return nullptr; }
    float getElapsed() const { return m_elapsed; }

protected:
    // Progress is kept in the action object, so one object cannot keep separate times for two
    // targets.
    float m_elapsed = 0.0f;
};

// Does nothing but let time pass: it overrides neither step() nor isDone(), so the inherited
// counting alone decides when it ends.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override {}
    DelayTime* copy() override;
    DelayTime* reverse() override;
};

// Runs actions one after the other.
class Sequence : public ActionInterval {
public:
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    // create(a, b, c, nullptr): stops at the first null.
    template <class... More>
    static Sequence* create(FiniteTimeAction* first, More... more) {
        // The casts bring mixed action types and a bare nullptr to one pointer type. create(a, b,
        // nullptr) yields a list of three entries with null last. The vector holds plain pointers
        // and retains nothing.
        std::vector<FiniteTimeAction*> list{first, static_cast<FiniteTimeAction*>(more)...};
        return createFromList(list);
    }
    ~Sequence() override;
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* copy() override;
    Sequence* reverse() override;

private:
    static Sequence* createFromList(const std::vector<FiniteTimeAction*>& list);
    // There is room for two children only, so a chain of three needs another Sequence as one of
    // the two.
    FiniteTimeAction* m_actions[2] = {nullptr, nullptr};
    float m_split = 0.0f;
    int m_last = -1;
};

// Runs actions at the same time; the shorter ones are padded with delays.
class Spawn : public ActionInterval {
public:
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... More>
    static Spawn* create(FiniteTimeAction* first, More... more) {
        std::vector<FiniteTimeAction*> list{first, static_cast<FiniteTimeAction*>(more)...};
        return createFromList(list);
    }
    ~Spawn() override;
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* copy() override;
    Spawn* reverse() override;

private:
    static Spawn* createFromList(const std::vector<FiniteTimeAction*>& list);
    FiniteTimeAction* m_one = nullptr;
    FiniteTimeAction* m_two = nullptr;
};

// Runs an action `times` times.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    // times is unsigned: a negative argument converts to a huge count, -1 to 4294967295 where
    // unsigned has 32 bits.
    bool initWithAction(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;
    Repeat* copy() override;
    Repeat* reverse() override;
    FiniteTimeAction* getInnerAction() const { return m_inner; }

private:
    FiniteTimeAction* m_inner = nullptr;
    unsigned m_times = 1;
    unsigned m_total = 0;
    bool m_innerIsInstant = false;
};

// Runs an interval action again and again; never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;
    bool initWithAction(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    // Sequence, Spawn and Repeat hook into update(); this class overrides step() instead, because
    // an endless run has no overall duration to divide by.
    void step(float dt) override;
    // ActionManager drops an action only when isDone() is true or on a remove call, so this one
    // runs until it is removed.
    bool isDone() const override { return false; }
    RepeatForever* copy() override;
    RepeatForever* reverse() override;
    ActionInterval* getInnerAction() const { return m_inner; }

private:
    ActionInterval* m_inner = nullptr;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveTo* copy() override;

protected:
    Vec2 m_end;
    Vec2 m_start;
    Vec2 m_delta;
};

// Unlike MoveTo it offers a reverse(): an offset can be turned around without knowing where the
// node stood, an absolute end point cannot.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool initWithDuration(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* copy() override;
    MoveBy* reverse() override;

protected:
    Vec2 m_delta;
    Vec2 m_start;
};

class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, unsigned jumps);
    bool initWithDuration(float duration, const Vec2& delta, float height, unsigned jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* copy() override;
    JumpBy* reverse() override;

protected:
    Vec2 m_start;
    Vec2 m_delta;
    float m_height = 0.0f;
    unsigned m_jumps = 1;
};

// Has no update() of its own, so JumpBy::update moves the node. That method cannot see m_end, so
// the end point has to reach the inherited fields in startWithTarget(), before the first update.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, unsigned jumps);
    void startWithTarget(Node* target) override;
    JumpTo* copy() override;
    // Without this override a JumpTo would inherit JumpBy::reverse(); null says that there is no
    // reverse.
    JumpTo* reverse() override { return nullptr; }

private:
    Vec2 m_end;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* copy() override;

protected:
    float m_startX = 1, m_startY = 1, m_endX = 1, m_endY = 1;
};

// Reuses ScaleTo::update, which knows nothing of m_byX and m_byY; startWithTarget() is the place
// where they have to become end values.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    ScaleBy* copy() override;
    ScaleBy* reverse() override;

private:
    float m_byX = 1, m_byY = 1;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    bool initWithDuration(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* copy() override;

private:
    float m_end = 0, m_start = 0, m_diff = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    bool initWithDuration(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* copy() override;
    RotateBy* reverse() override;

private:
    float m_angle = 0, m_start = 0;
};

// Opacity at progress t is 255 * t (FadeIn) or 255 * (1 - t) (FadeOut),
// whatever the opacity was at the start.
class FadeIn : public ActionInterval {
public:
    static FadeIn* create(float duration);
    // Depends on t alone, so no start value is stored and startWithTarget() is not overridden. At
    // t = 0.25 the formula gives 63.75 here and 191.25 in FadeOut.
    void update(float t) override;
    FadeIn* copy() override;
    // Declared as ActionInterval* and not FadeIn*, so the result may be of another class.
    ActionInterval* reverse() override;
};

class FadeOut : public ActionInterval {
public:
    static FadeOut* create(float duration);
    void update(float t) override;
    FadeOut* copy() override;
    ActionInterval* reverse() override;
};

// From the opacity at the start to the given one.
class FadeTo : public ActionInterval {
public:
    // opacity is a byte, so larger arguments wrap modulo 256: 256 becomes 0 and 300 becomes 44.
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* copy() override;

protected:
    uint8_t m_to = 255;
    uint8_t m_from = 255;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    bool initWithDuration(float duration, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* copy() override;

private:
    Color3B m_to;
    Color3B m_from;
};

// Toggles visibility `times` times over the duration; restores the
// visibility it found when stopped.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, unsigned times);
    bool initWithDuration(float duration, unsigned times);
    void startWithTarget(Node* target) override;
    // The manager calls this for finished and for removed actions alike, so the visibility is put
    // back even when a blink is cut short.
    void stop() override;
    void update(float t) override;
    Blink* copy() override;
    Blink* reverse() override;

private:
    unsigned m_times = 1;
    bool m_originalVisible = true;
};

}  // namespace engine
