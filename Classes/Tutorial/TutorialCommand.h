// The commands of a tutorial script, one per script line. The overlay's
// runner executes the current command every 0.03 s; a command is done at
// once, or waits over several runs for an event key and then reports done.
// Event keys reach the command that is current when they are delivered; a
// waiting command takes one key per run, the newest first.
#pragma once

#include <deque>
#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"

class TutorialLayer;

class TutorialCommand : public engine::Ref {
public:
    // Done: true. The base clears the first-run flag; a command that waits
    // calls it on each run that does not finish.
    virtual bool execute(TutorialLayer* layer);
    // One line for the debug label, e.g. "(TutorialEulaCommand;)".
    virtual std::string toString() const;
    virtual void sendEvent(const std::string& key);
    virtual void setScriptInfo(int lineNumber, const std::string& line);
    // "%d行目:%s" of the line number and the line.
    virtual std::string toScript() const;
    // Ready to run again from its first run, with nothing queued: a script
    // that starts again starts its commands again.
    virtual void rearm();

    // The newest key queued (removed), or empty.
    std::string popEventKey();
    bool isFirstRun() const { return m_isFirstRun; }
    std::size_t queuedEventCount() const { return m_events.size(); }
    int getLineNumber() const { return m_lineNumber; }

protected:
    bool m_isFirstRun = true;
    std::deque<std::string> m_events;
    int m_lineNumber = 0;
    std::string m_line;
};

// A speech line: the speech window types it and the command waits for the
// window's "on_pushed_TutorialSerifLayer".
class TutorialSerifCommand : public TutorialCommand {
public:
    static TutorialSerifCommand* create(const std::string& serif);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    const std::string& getSerif() const { return m_serif; }

private:
    std::string m_serif;
};

// show_finger: the node under the key is lit with the moving pointer and
// touches inside it pass; "all" lets every touch through.
class TutorialModalCommand : public TutorialCommand {
public:
    static TutorialModalCommand* create(const std::string& nodeKey);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    const std::string& getNodeKey() const { return m_nodeKey; }

private:
    std::string m_nodeKey;
};

// show_finger_guard: lit with the pointer, but the overlay keeps every touch.
class TutorialModalHighlightCommand : public TutorialCommand {
public:
    static TutorialModalHighlightCommand* create(const std::string& nodeKey);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    const std::string& getNodeKey() const { return m_nodeKey; }

private:
    std::string m_nodeKey;
};

// hide_finger: no highlight; the overlay keeps every touch again.
class TutorialHideModalCommand : public TutorialCommand {
public:
    static TutorialHideModalCommand* create();
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
};

// change_thumbnail: the pointer picture is swapped.
class TutorialChange : public TutorialCommand {
public:
    static TutorialChange* create();
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
};

// wait_for: done when a run after the first takes the key.
class TutorialWaitCommand : public TutorialCommand {
public:
    static TutorialWaitCommand* create(const std::string& triggerEventKey);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    const std::string& getTriggerEventKey() const { return m_triggerEventKey; }

private:
    std::string m_triggerEventKey;
};

// wait_second: done when its own "TutorialDelayCommand_done" comes back.
class TutorialDelayCommand : public TutorialCommand {
public:
    static TutorialDelayCommand* create(float seconds);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    float getSeconds() const { return m_seconds; }

private:
    float m_seconds = 0.0f;
};

// call_method: calls the operation registered under the key.
class TutorialCallCommand : public TutorialCommand {
public:
    static TutorialCallCommand* create(const std::string& methodKey);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    const std::string& getMethodKey() const { return m_methodKey; }

private:
    std::string m_methodKey;
};

// set_speaker: the card whose name and window the next speech lines show.
class TutorialSetSpeakerCommand : public TutorialCommand {
public:
    static TutorialSetSpeakerCommand* create(int speakerCardId);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    int getSpeakerCardId() const { return m_speakerCardId; }

private:
    int m_speakerCardId = 0;
};

// show_eula: the terms of use; agreeing enters the first quest, declining
// takes the overlay away and offers the terms again next time.
class TutorialEulaCommand : public TutorialCommand {
public:
    static TutorialEulaCommand* create();
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    void onQuestRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    // The error dialog's OK of a failed entry sends it again.
    void retryQuestEnter();

    // The first quest of the tutorial.
    static constexpr int kQuestCategoryId = 1;
    static constexpr int kCategoryId = 2;
    static constexpr int kAreaNo = 1;
    static constexpr int kStageNo = 1;
    static constexpr int kQuestNo = 1;

private:
    bool enterFirstQuest();
};

// finish: the script is over; the screen of the next step replaces this
// one unless "noreplace".
class TutorialFinishedCommand : public TutorialCommand {
public:
    static TutorialFinishedCommand* create(bool isReplaceScene);
    bool execute(TutorialLayer* layer) override;
    std::string toString() const override;
    bool getIsReplaceScene() const { return m_isReplaceScene; }

private:
    bool m_isReplaceScene = true;
};
