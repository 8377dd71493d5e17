// The time one answer of the lists the player opens takes in the frame that
// reads it, through the server link's own handler (read, judged by the
// reading rule, applied to the store): the present list (a page of 50 at
// most) and the friend list (its friends joined by id with the other
// players' accounts, statuses and cards), at sizes the rule takes and at
// 100,000 rows, which it refuses.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Data/FriendManager.h"
#include "Data/PresentManager.h"
#include "Network/ApiManager.h"
#include "Network/NetworkDialog.h"
#include "engine/base/Ref.h"
#include "engine/network/HttpResponse.h"

namespace {

std::string presentList(int rows) {
    std::string s = R"({"data":{"total":)" + std::to_string(rows) + R"(,"playerpresents":[)";
    for (int i = 0; i < rows; ++i)
        s += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(100 + i) +
             R"(","thing_type":"Currency","thing_id":2,"quantity":1000,"summary":"ログインボーナス","created_at":1700000000})";
    return s + "]}}";
}

std::string friendList(int rows) {
    std::string friends, accounts, statuses, cards;
    for (int i = 0; i < rows; ++i) {
        std::string id = std::to_string(5000 + i), card = std::to_string(900000 + i), sep = i ? "," : "";
        friends += sep + R"({"id":")" + std::to_string(i + 1) + R"(","player_id":"1001","to_player_id":")" + id + "\"}";
        accounts += sep + R"({"player_id":")" + id + R"(","name":"隊長)" + id +
                    R"(","invitecode":"AB)" + id + R"(","last_logined_at":1700000000})";
        statuses += sep + R"({"player_id":")" + id + R"(","playercard_id":")" + card + R"(","friend_count":3})";
        cards += sep + R"({"id":")" + card + R"(","card_id":1001,"level":10,"skill_level":2})";
    }
    return R"({"playerdata":{"friends":[)" + friends + R"(],"friend_confirmations":[]},"othersdata":{"playeraccounts":[)" +
           accounts + R"(],"playerstatuses":[)" + statuses + R"(],"playercards":[)" + cards + "]}}";
}

void deliver(const char* tag, const std::string& text) {
    auto* response = new engine::network::HttpResponse();
    response->setResponseCode(200);
    response->setSucceed(true);
    response->setResponseData(std::vector<char>(text.begin(), text.end()));
    ApiManager::sharedInstance()->deliverForTests(tag, response);
    response->release();
    engine::AutoreleasePool::getInstance()->clear();
}

void BM_PresentListAnswer(benchmark::State& state) {
    NetworkDialog::setPresenter([](const NetworkDialog::Request&) {});
    const std::string text = presentList(static_cast<int>(state.range(0)));
    for (auto _ : state) deliver("present", text);
    state.SetLabel(std::to_string(PresentManager::sharedInstance()->getPresentList().size()) + " held");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PresentListAnswer)->Arg(50)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FriendListAnswer(benchmark::State& state) {
    NetworkDialog::setPresenter([](const NetworkDialog::Request&) {});
    const std::string text = friendList(static_cast<int>(state.range(0)));
    for (auto _ : state) deliver("friend", text);
    state.SetLabel(std::to_string(FriendManager::sharedInstance()->getFriendList().size()) + " held");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FriendListAnswer)->Arg(100)->Arg(200)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
