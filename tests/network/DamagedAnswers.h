// Damaged forms of a server's real answer (wrong types, nulls, {}, an error
// body sent with 200, negatives, 2^31, 1e300, 100,000 rows, 100,000-deep
// nesting), and everything the player stores hold as one text, so that a
// test can show a damaged answer changes no store.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Friend.h"
#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/FriendManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/Present.h"
#include "Data/PresentManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/Weapon.h"
#include "Data/WeaponManager.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkTexts.h"
#include "engine/network/HttpBackend.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

namespace hostile {

// Everything the stores hold that an answer can change, as one text.
inline std::string storesText() {
    std::string s;
    PlayerModel* p = Player::sharedInstance();
    s += "player " + p->getUserId() + " lv" + std::to_string(p->getLevel()) + " ap" +
         std::to_string(p->getActionPoint()) + "/" + std::to_string(p->getActionPointLimit()) + " exp" +
         std::to_string(p->getExp()) + " places " + std::to_string(p->getCardCountLimit()) + "/" +
         std::to_string(p->getFriendCountLimit()) + "\n";
    for (int type = 1; type <= 5; ++type)
        s += "currency " + std::to_string(type) + " " +
             std::to_string(CurrencyManager::sharedInstance()->getCurrencyQuantity(type)) + " " +
             CurrencyManager::sharedInstance()->getCurrencyUniqueId(type) + "\n";
    for (const auto& u : UnitManager::sharedInstance()->getUnitList())
        s += "unit " + u.first + " " + std::to_string(u.second->getCardId()) + " lv" +
             std::to_string(u.second->getLevel()) + "\n";
    for (Item* item : ItemManager::sharedInstance()->getItemList())
        s += "item " + std::to_string(item->getItemId()) + " " + std::to_string(item->getQuantity()) + "\n";
    for (const auto& present : PresentManager::sharedInstance()->getPresentList())
        s += "present " + present.first + " " + std::to_string(present.second->getQuantity()) + "\n";
    for (const auto& f : FriendManager::sharedInstance()->getFriendList())
        s += "friend " + f.first + " " + f.second->getName() + "\n";
    for (const auto& w : WeaponManager::sharedInstance()->getWeaponList())
        s += "weapon " + w.first + " lv" + std::to_string(w.second->getLevel()) + "\n";
    for (const auto& c : ForceChipManager::sharedInstance()->getForceChipList())
        s += "chip " + c.first + " power" + std::to_string(c.second->getPower()) + "\n";
    if (Player::sharedInstance()->getPlayerUnit())
        s += "party units " + std::to_string(Player::sharedInstance()->getPlayerUnit()->count()) + "\n";
    return s;
}

// Applies `change` to every number of the tree; true when one was met.
template <class F>
bool eachNumber(picojson::value& v, F change) {
    bool met = false;
    if (v.is<double>()) {
        change(v);
        return true;
    }
    if (v.is<picojson::array>())
        for (auto& e : v.get<picojson::array>()) met = eachNumber(e, change) || met;
    if (v.is<picojson::object>())
        for (auto& e : v.get<picojson::object>()) met = eachNumber(e.second, change) || met;
    return met;
}

// Every text id ("id" and "..._id" members holding digits) made a number.
inline bool idsAsNumbers(picojson::value& v) {
    bool met = false;
    if (v.is<picojson::array>())
        for (auto& e : v.get<picojson::array>()) met = idsAsNumbers(e) || met;
    if (v.is<picojson::object>()) {
        for (auto& e : v.get<picojson::object>()) {
            const std::string& k = e.first;
            bool idKey = k == "id" || (k.size() > 3 && k.compare(k.size() - 3, 3, "_id") == 0);
            if (idKey && e.second.is<std::string>() && !e.second.get<std::string>().empty() &&
                e.second.get<std::string>().find_first_not_of("0123456789") == std::string::npos) {
                e.second = picojson::value(std::stod(e.second.get<std::string>()));
                met = true;
            } else {
                met = idsAsNumbers(e.second) || met;
            }
        }
    }
    return met;
}

// The first non-empty list under "playerdata", "data", "othersdata" or the top.
inline picojson::array* firstList(picojson::value& answer) {
    for (const char* part : {"playerdata", "data", "othersdata", ""}) {
        picojson::value* at = *part ? (answer.contains(part) ? &answer.get<picojson::object>()[part] : nullptr) : &answer;
        if (!at || !at->is<picojson::object>()) continue;
        for (auto& m : at->get<picojson::object>())
            if (m.second.is<picojson::array>() && !m.second.get<picojson::array>().empty())
                return &m.second.get<picojson::array>();
    }
    return nullptr;
}

// The list made 100,000 rows long, of its first row (ids made unique).
inline void makeLong(picojson::array& list) {
    picojson::value row = list.front();
    list.clear();
    list.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        if (row.is<picojson::object>() && row.contains("id") && row.get("id").is<std::string>())
            row.get<picojson::object>()["id"] = picojson::value("9" + std::to_string(i));
        list.push_back(row);
    }
}

struct Damaged {
    std::string name;
    std::string body;
};

// The member at `path` (names from the top parted by dots), or null.
inline picojson::value* memberAt(picojson::value& answer, const std::string& path) {
    picojson::value* at = &answer;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!at->is<picojson::object>() || !at->contains(name)) return nullptr;
        at = &at->get<picojson::object>()[name];
        if (dot == std::string::npos) return at;
        start = dot + 1;
    }
}

// The answer without the member at `path` (names from the top parted by
// dots); false when it is not there.
inline bool leaveOut(picojson::value& answer, const std::string& path) {
    picojson::value* at = &answer;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!at->is<picojson::object>()) return false;
        picojson::object& o = at->get<picojson::object>();
        auto it = o.find(name);
        if (it == o.end()) return false;
        if (dot == std::string::npos) {
            o.erase(it);
            return true;
        }
        at = &it->second;
        start = dot + 1;
    }
}

// The table of damaged answers made of one real answer of a flow.
inline std::vector<Damaged> damagedAnswers(const picojson::value& real) {
    std::vector<Damaged> out;
    auto add = [&](const std::string& name, picojson::value v) { out.push_back({name, v.serialize()}); };
    picojson::value v = real;
    if (idsAsNumbers(v)) add("ids as numbers", v);
    v = real;
    if (eachNumber(v, [](picojson::value& n) { n = picojson::value(std::to_string(static_cast<long long>(n.get<double>()))); }))
        add("numbers as texts", v);
    v = real;
    if (v.contains("playerdata") && v.get("playerdata").is<picojson::object>()) {
        bool met = false;
        for (auto& m : v.get<picojson::object>()["playerdata"].get<picojson::object>())
            if (m.second.is<picojson::array>() || m.second.is<picojson::object>()) {
                m.second = picojson::value();
                met = true;
            }
        if (met) add("nulls", v);
    }
    add("{}", picojson::value(picojson::object()));
    out.push_back({"200 with an error body", R"({"errcode":1000001,"errmsg":"サーバーエラー"})"});
    v = real;
    if (eachNumber(v, [](picojson::value& n) { n = picojson::value(-n.get<double>() - 1000); })) add("negatives", v);
    v = real;
    if (eachNumber(v, [](picojson::value& n) { n = picojson::value(2147483648.0); })) add("2^31", v);
    v = real;
    if (eachNumber(v, [](picojson::value& n) { n = picojson::value(1e300); })) add("1e300", v);
    v = real;
    if (picojson::array* list = firstList(v)) {
        makeLong(*list);
        add("100,000 rows", v);
    }
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    out.push_back({"100,000-deep nesting", "{\"playerdata\":" + deep + "}"});
    return out;
}

// Hands every request to the server's back end, except the next one to a
// path that is switched: either carried out by the server with its real
// answer kept and a failure (status 500, no body) handed to the game, or not
// sent on and answered 200 with a given text.
class AnswerSwitch : public engine::network::HttpBackend {
public:
    explicit AnswerSwitch(std::shared_ptr<engine::network::HttpBackend> server) : m_server(std::move(server)) {}

    void keepNext(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_keep = true;
        m_hit = false;
    }
    void answerNext(const std::string& path, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_keep = false;
        m_text = text;
        m_hit = false;
    }
    // The real answer kept by keepNext.
    picojson::value kept() {
        std::lock_guard<std::mutex> lock(m_mutex);
        picojson::value v;
        picojson::parse(v, m_kept);
        return v;
    }
    // True once the switched request has come.
    bool hit() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hit;
    }

    void perform(const engine::network::HttpRequest& request, engine::network::HttpResponse& response,
                 const engine::network::TransferOptions& options, engine::network::TransferProgress* progress) override {
        std::string path = request.getUrl();
        std::size_t api = path.find("/api/");
        if (api != std::string::npos) path = path.substr(api + 5);
        path = path.substr(0, path.find('?'));
        bool keep = false;
        std::string text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_path.empty() || path != m_path) {
                m_server->perform(request, response, options, progress);
                return;
            }
            m_path.clear();
            m_hit = true;
            keep = m_keep;
            text = m_text;
        }
        long status = 200;
        if (keep) {
            m_server->perform(request, response, options, progress);
            const std::vector<char>& body = *response.getResponseData();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_kept.assign(body.begin(), body.end());
            status = 500;
            text.clear();
        }
        response.setRequestSent(true);
        response.setResponseCode(status);
        std::string head = "HTTP/1.1 " + std::to_string(status) + "\r\n";
        response.setResponseHeader(std::vector<char>(head.begin(), head.end()));
        response.setResponseData(std::vector<char>(text.begin(), text.end()));
    }

private:
    std::shared_ptr<engine::network::HttpBackend> m_server;
    std::mutex m_mutex;
    std::string m_path, m_text, m_kept;
    bool m_keep = false;
    bool m_hit = false;
};

using Send = std::function<void(const std::vector<NetworkDialog::Request>& before)>;
using Check = std::function<void(const std::string& damaged)>;
// The texts of the dialogs a screen showed itself (not through the server
// link's dialog road) since it was last asked; the screen's test closes them.
using ScreenDialogs = std::function<std::vector<std::string>()>;

// How a screen shows a damaged answer: the dialogs it shows itself, and the
// damaged forms its error path answers with no dialog at all (a server
// refusal some flows pass over and go on from).
struct Showing {
    ScreenDialogs own;
    std::vector<std::string> quiet;
    bool rows = false;  // the real answer must hold a list (made 100,000 rows long)
    // Members the flow applies whatever they hold: each left out of the real
    // answer makes one more damaged form, refused as the others.
    std::vector<std::string> required;
    // Lists the flow fills a store with: each made 100,000 rows long is one more form.
    std::vector<std::string> longLists;
};

// Runs a screen's flow once for the server's real answer to `path` (the game
// gets a failure in its place), then once for each damaged form of it: `send`
// makes the screen send its request (it is given the dialogs of the round
// before), `check` looks at the screen after the answer. Each damaged answer
// must bring one error dialog and leave every store as it was.
// A screen that shows its errors itself passes `showing.own`; the texts may
// then come from either road, but one dialog in all.
inline void eachDamagedAnswer(AnswerSwitch& answers, std::vector<NetworkDialog::Request>& dialogs,
                              const std::function<bool()>& settle, const std::string& path, const Send& send,
                              const Check& check, const Showing& showing = Showing()) {
    answers.keepNext(path);
    send(dialogs);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(answers.hit()) << path << ": the screen sent nothing";
    if (showing.own) showing.own();
    picojson::value real = answers.kept();
    ASSERT_TRUE(AnswerRule::accept(real)) << path << ": " << real.serialize();
    if (showing.rows) {
        ASSERT_NE(firstList(real), nullptr) << path << ": the real answer holds no list to make long";
    }
    std::vector<Damaged> forms = damagedAnswers(real);
    for (const std::string& member : showing.required) {
        picojson::value v = real;
        ASSERT_TRUE(leaveOut(v, member)) << path << ": the real answer has no " << member;
        forms.push_back({"without " + member, v.serialize()});
    }
    for (const std::string& list : showing.longLists) {
        picojson::value v = real;
        picojson::value* at = memberAt(v, list);
        ASSERT_TRUE(at && at->is<picojson::array>() && !at->get<picojson::array>().empty())
            << path << ": the real answer has no rows of " << list;
        makeLong(at->get<picojson::array>());
        forms.push_back({"100,000 rows of " + list, v.serialize()});
    }
    for (const Damaged& damaged : forms) {
        std::string before = storesText();
        std::vector<NetworkDialog::Request> shown = dialogs;
        dialogs.clear();
        answers.answerNext(path, damaged.body);
        send(shown);
        ASSERT_TRUE(settle()) << path << " / " << damaged.name;
        ASSERT_TRUE(answers.hit()) << path << " / " << damaged.name;
        std::vector<std::string> texts;
        for (const NetworkDialog::Request& d : dialogs) texts.push_back(d.text);
        if (showing.own)
            for (const std::string& text : showing.own()) texts.push_back(text);
        bool quiet = false;
        for (const std::string& q : showing.quiet) quiet = quiet || q == damaged.name;
        ASSERT_EQ(texts.size(), quiet ? 0u : 1u) << path << " / " << damaged.name;
        if (!quiet) {
            EXPECT_TRUE(texts[0] == JP::TXT_CONST_NETWORK_FAILED || texts[0] == "サーバーエラー")
                << path << " / " << damaged.name << ": " << texts[0];
        }
        EXPECT_EQ(storesText(), before) << path << " / " << damaged.name;
        check(damaged.name);
    }
}

}  // namespace hostile
