// The game-log ticker: one line on a bar that shows the server's game log
// message by message, each for 30 s, red for category 10001; at the end of
// the log it asks for the log again. Without a usable log it shows built-in
// tips. A second form shows one fixed text and asks for nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}
class ZVLabel;

class LogLayer : public engine::Layer {
public:
    static constexpr const char* kTag = "gamelog";
    static constexpr int kAlertCategory = 10001;
    // One message from the start of its slide-out to the start of the next.
    static constexpr float kMessageSeconds = 30.0f;

    static LogLayer* create();
    static LogLayer* createWithString(const std::string& text);
    ~LogLayer() override;

    void requestMessage();
    void requestMessageComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void cancellRequest();
    void changeMessageWithArray();
    void setMessage(const std::string& text);
    void setCategory(int category);
    void changeMessageWithString(const std::string& text);
    void changeMessageWithCCString(const std::string& text) { changeMessageWithString(text); }

    // The built-in lines and their categories.
    static const std::vector<std::string>& builtInMessages();
    // Reads a game-log answer; false when its shape is not usable.
    static bool readLog(const std::string& body, std::vector<std::string>& messages, std::vector<int>& categories);
    static engine::Color3B colourOf(int category);

    // ---- inspection ----
    ZVLabel* getLabel() const { return m_label; }
    engine::Sprite* getBar() const { return m_bar; }
    const std::vector<std::string>& getMessages() const { return m_messages; }
    std::size_t getCursor() const { return m_cursor; }

private:
    bool initTicker();
    bool initFixed(const std::string& text);
    void loadBuiltIn();
    void runChange(const std::string& text, int category, bool hold);

    engine::Sprite* m_bar = nullptr;  // child
    ZVLabel* m_label = nullptr;       // child of the bar
    std::vector<std::string> m_messages;
    std::vector<int> m_categories;
    std::size_t m_cursor = 0;
    int m_pendingCategory = 0;
};
