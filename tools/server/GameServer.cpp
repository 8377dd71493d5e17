/*
 * Answers the game's HTTP requests on the loopback address from a Game and a Content object, and
 * can delay, hold, fail or garble its answers on demand. A request enters serve(), which handles
 * control commands at once and takes the rest through the delay, failure and hold switches to one
 * handler; its Reply may then be mangled and is logged. The mutex mu guards game, content, log and
 * most switches, while sleepMu guards the hold state and the stop flag. Code that needs both takes
 * mu first, and no request waits while it owns mu.
 */
#include "GameServer.h"

#include "Catalog.h"
#include "Content.h"
#include "Game.h"
#include "Store.h"
#include "Util.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace robolane_server {

namespace {

const char* JSON_TYPE = "application/json; charset=utf-8";
const char* TXT_MAINTENANCE = "ただいまメンテナンス中です。\nしばらくお待ちください。";

struct Identity {
    std::string session, uuid, password, providerName, providerUuid, userAgent, hash;
};

// The cookie line: "_zvtd=..;account_uuid=..;account_password=..;provider_name=..;provider_uuid=..;user_agent=..;hash=..;"
bool parseCookie(const std::string& line, Identity& id) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(';', start);
        // The last field may lack its semicolon: it then runs to the end of the line, and start
        // ends up past the size, which ends the loop.
        if (end == std::string::npos) end = line.size();
        std::string part = line.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        // Split at the first equals sign, so a value may contain more of them: "a=b=c" gives "a"
        // the value "b=c". A part without one is dropped, and a repeated name keeps its last
        // value.
        size_t eq = part.find('=');
        if (eq != std::string::npos) fields[part.substr(0, eq)] = urlDecode(part.substr(eq + 1), false);
        start = end + 1;
    }
    auto get = [&](const char* k) {
        auto it = fields.find(k);
        return it == fields.end() ? std::string() : it->second;
    };
    id.session = get("_zvtd");
    id.uuid = get("account_uuid");
    id.password = get("account_password");
    id.providerName = get("provider_name");
    id.providerUuid = get("provider_uuid");
    id.userAgent = get("user_agent");
    id.hash = get("hash");
    // The provider fields and the user agent may be missing. The hash is checked only for its form
    // here, not against the request.
    return !id.session.empty() && !id.uuid.empty() && id.uuid.size() <= 256 && !id.password.empty() &&
           id.password.size() <= 256 && isHex40(id.hash);
}

struct Reply {
    int status = 200;
    std::string body;
    std::string type = JSON_TYPE;
};

Reply fromAnswer(const Answer& a) {
    Reply r;
    r.status = a.status;
    r.body = a.body.serialize();
    return r;
}

// Leaf values of another JSON type; containers keep their shape.
Json wrongLeaves(const Json& v) {
    // Recurses so that the shape survives and only the leaves change type: {"a": 5, "b": ["x",
    // null]} becomes {"a": "5", "b": [1, 2]}.
    if (v.is<JObject>()) {
        JObject o;
        for (const auto& kv : v.get<JObject>()) o[kv.first] = wrongLeaves(kv.second);
        return Json(o);
    }
    if (v.is<JArray>()) {
        JArray a;
        for (const auto& e : v.get<JArray>()) a.push_back(wrongLeaves(e));
        return Json(a);
    }
    if (v.is<double>()) return Json(v.serialize());
    if (v.is<std::string>()) return Json(1.0);
    // Both true and false end up as this text; only the change of type matters.
    if (v.is<bool>()) return Json(std::string("true"));
    return Json(2.0);  // null
}

// Members of the top level and of "playerdata": objects become arrays and the rest becomes objects.
Json wrongContainers(const Json& v, int depth) {
    // With depth 0, {"playerdata": {"n": 3, "box": {}}, "k": 1} becomes {"playerdata": {"n":
    // {"value": 3}, "box": [{}]}, "k": {"value": 1}}. Arrays are wrapped under "value" like plain
    // values.
    if (!v.is<JObject>()) return v;
    JObject o;
    for (const auto& kv : v.get<JObject>()) {
        const Json& m = kv.second;
        // The depth test opens up only the outer "playerdata"; a member of that name inside it is
        // wrapped like its neighbours.
        if (m.is<JObject>() && depth == 0 && kv.first == "playerdata") o[kv.first] = wrongContainers(m, 1);
        else if (m.is<JObject>()) o[kv.first] = Json(JArray{m});
        else o[kv.first] = Json(JObject{{"value", m}});
    }
    return Json(o);
}

// Keeps the member names and sets their values to null. An outer "playerdata" stays an object and
// has its own members nulled instead; if it is no object, it passes through unchanged.
Json nullMembers(const Json& v, int depth) {
    if (!v.is<JObject>()) return v;
    JObject o;
    for (const auto& kv : v.get<JObject>())
        o[kv.first] = depth == 0 && kv.first == "playerdata" ? nullMembers(kv.second, 1) : Json();
    return Json(o);
}

}  // namespace

struct GameServer::Impl {
    ServerOptions opt;
    httplib::Server http;
    std::thread thread;
    int port = 0;
    // Set as the last step of a successful start() and cleared by stop(), so both can tell a
    // repeated call.
    bool running = false;

    std::mutex mu;  // game state, content and the control switches
    // Declared before game, so it is destroyed after the Game that was built on it.
    Store store;
    std::unique_ptr<Game> game;
    Content content;

    // Separate from mu so that a sleeping or held request blocks neither other requests nor the
    // control command that is to release it.
    std::mutex sleepMu;
    std::condition_variable sleepCv;
    bool stopping = false;

    // Control switches.
    struct Fail { int count = 0; int errcode = 0; std::string errmsg; int status = 400; std::string path; } fail;
    // A count of 0 is off, a positive one is used up request by request, and a negative one
    // applies without limit.
    struct Delay { int ms = 0; int count = -1; std::string path; } delay;
    struct Malformed { int count = 0; std::string kind; std::string path; } malformed;
    // Requests held before they are carried out, until "release" (guarded by sleepMu).
    struct Hold { int count = 0; std::string path; } hold;
    int heldNow = 0;
    // Counts releases. A held request waits for this number to change, so one release frees all
    // those waiting at that moment and none that are held later.
    uint64_t releases = 0;
    bool maintenance = false;
    std::string maintenanceText = TXT_MAINTENANCE;
    // Oldest entry first; serve() keeps the newest 500.
    std::deque<Json> requestLog;

    void route();
    void serve(const httplib::Request& req, httplib::Response& res);
    Reply control(const httplib::Request& req);
    Reply controlState();
    Reply api(const httplib::Request& req, const std::string& path, const Identity& id);
    Reply versionDoc(const httplib::Request& req, const std::string& rest);
    Reply contentFile(const std::string& rest);
    Reply noticesPage();
    Reply coinOrder(const httplib::Request& req, const Identity& id);
    Reply mangle(const Reply& r, const std::string& kind);
    void sleepFor(int ms);
    // Holds this request when the hold switch names it; returns once released (or the server stops).
    void holdIfAsked(const std::string& path);
    void releaseHeld();
};

void GameServer::Impl::holdIfAsked(const std::string& path) {
    std::unique_lock<std::mutex> lk(sleepMu);
    // An empty hold.path is found in any path, so a hold without a path applies to every request
    // but the control ones.
    if (hold.count == 0 || path.find(hold.path) == std::string::npos) return;
    // A count of -1 stays as it is and holds requests until the switch is replaced or released.
    if (hold.count > 0) --hold.count;
    uint64_t seen = releases;
    ++heldNow;
    // waitUntilHeld() sleeps on the same condition variable and has to see the new heldNow.
    sleepCv.notify_all();
    // The wait gives up sleepMu while blocked. Other wake-ups, such as another request being held,
    // only test the condition again.
    sleepCv.wait(lk, [&] { return stopping || releases != seen; });
    --heldNow;
}

void GameServer::Impl::releaseHeld() {
    {
        // Switching the hold off and counting the release under one lock leaves no gap in which a
        // new request could be held by the old switch just after the release.
        std::lock_guard<std::mutex> lk(sleepMu);
        hold = Hold();
        ++releases;
    }
    sleepCv.notify_all();
}

void GameServer::Impl::sleepFor(int ms) {
    std::unique_lock<std::mutex> lk(sleepMu);
    // Ends early only when the server stops; notifications about held requests put it back to
    // sleep for the rest of the time.
    sleepCv.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stopping; });
}

void GameServer::Impl::route() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    // The patterns match every path, so routing is decided in serve() alone and unknown paths get
    // its JSON 404.
    http.Get(R"(/.*)", handler);
    http.Post(R"(/.*)", handler);
    http.Put(R"(/.*)", handler);
    http.Delete(R"(/.*)", handler);
    // An idle kept-open connection is dropped after a second, which gives its worker thread back.
    http.set_keep_alive_timeout(1);
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
static bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

void GameServer::Impl::serve(const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    try {
        const std::string& path = req.path;
        if (path == "/__control") {
            // The switches may be worked only from this machine, over IPv4 or IPv6.
            if (req.remote_addr != "127.0.0.1" && req.remote_addr != "::1") {
                reply.status = 403;
                reply.body = "{}";
            } else if (req.method == "POST") {
                reply = control(req);
            } else {
                reply = controlState();
            }
            res.status = reply.status;
            res.set_content(reply.body, reply.type.c_str());
            // Leaves before the switches and the log, so control commands work while other
            // requests are delayed or held, and never show up among the recorded ones.
            return;
        }

        Identity id;
        // A bad cookie is no error yet: content, version documents and the notices page need no
        // identity, and the API branches test the flag themselves.
        bool hasIdentity = parseCookie(req.get_header_value("Cookie"), id);

        // Delay and failure switches, then maintenance.
        int delayMs = 0;
        bool failed = false;
        {
            // The switches are read and counted down under mu, but the waiting comes after this
            // block, so other requests go on meanwhile.
            std::lock_guard<std::mutex> lk(mu);
            if (delay.ms > 0 && delay.count != 0 && path.find(delay.path) != std::string::npos) {
                delayMs = delay.ms;
                if (delay.count > 0) --delay.count;
            }
            // Independent of the delay above: one request can use up both, and is then answered
            // late with the failure.
            if (fail.count > 0 && path.find(fail.path) != std::string::npos) {
                --fail.count;
                failed = true;
                // A nonzero errcode gives an error in the game's own JSON form; zero gives a bare
                // HTML page, as a proxy in front of a server might send.
                if (fail.errcode != 0) {
                    reply = fromAnswer(Answer::error(fail.errcode, fail.errmsg, fail.status));
                } else {
                    reply.status = fail.status;
                    reply.type = "text/html; charset=utf-8";
                    reply.body = "<html><body><h1>" + std::to_string(fail.status) + "</h1></body></html>";
                }
            }
        }
        if (delayMs > 0) sleepFor(delayMs);
        holdIfAsked(path);

        bool isApi = startsWith(path, "/api/");
        // A request picked to fail never reaches a handler, so it changes no game state. Its reply
        // was fixed before the waits.
        if (!failed) {
            std::lock_guard<std::mutex> lk(mu);
            // Maintenance covers the API, version documents included, and the coin orders. Content
            // files and the notices page are still served.
            if (maintenance && (isApi || startsWith(path, "/zv/"))) {
                reply = fromAnswer(Answer::error(Catalog::ERR_MAINTENANCE, maintenanceText, 503));
            } else if (startsWith(path, "/api/version/") && req.method == "GET") {
                // Has to come before the general API branch, which demands an identity. 13 is the
                // length of "/api/version/", so "/api/version/1.0/ipad.json" leaves
                // "1.0/ipad.json".
                reply = versionDoc(req, path.substr(13));
            } else if (path == "/webview/notifications/" && req.method == "GET") {
                reply = noticesPage();
            } else if (startsWith(path, "/content/") && req.method == "GET") {
                reply = contentFile(path.substr(9));
            } else if (path == "/zv/Coin/OrderI" && req.method == "POST") {
                reply = hasIdentity ? coinOrder(req, id)
                                    : fromAnswer(Answer::error(Catalog::ERR_LOGIN_REQUIRED, "ログインしてください", 401));
            } else if (isApi) {
                if (!hasIdentity) {
                    reply = fromAnswer(Answer::error(Catalog::ERR_LOGIN_REQUIRED, "ログインしてください", 401));
                } else {
                    // Cuts off "/api/": "/api/account/login" arrives as "account/login".
                    reply = api(req, path.substr(5), id);
                }
            } else {
                reply = fromAnswer(Answer::error(Catalog::ERR_BAD_REQUEST, "not found", 404));
            }
            // Only successful API answers are garbled, and only they use up the count. The handler
            // has already run, so its changes to the game state stand although the client cannot
            // read the answer.
            if (isApi && reply.status == 200 && malformed.count > 0 &&
                path.find(malformed.path) != std::string::npos) {
                --malformed.count;
                reply = mangle(reply, malformed.kind);
            }
        }

        {
            // Taken anew after the handling, so entries stand in the order in which requests
            // finished, which need not be the order of arrival.
            std::lock_guard<std::mutex> lk(mu);
            JObject entry;
            entry["method"] = Json(req.method);
            entry["path"] = Json(path);
            std::string query;
            // Invite codes are as good as a password to befriend someone: kept out of the log.
            for (const auto& p : req.params)
                query += (query.empty() ? "" : "&") + p.first + "=" + (p.first == "invitecode" ? "***" : p.second);
            entry["query"] = Json(query);
            entry["hash"] = Json(id.hash);  // the digest is no secret; session and password are never recorded
            entry["content_type"] = Json(req.get_header_value("Content-Type"));
            entry["status"] = num(reply.status);
            requestLog.push_back(Json(entry));
            while (requestLog.size() > 500) requestLog.pop_front();
        }
        if (opt.logRequests) fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), path.c_str(), reply.status);
    } catch (...) {
        // Unwinding has released the locks by now, so a throwing handler does not block later
        // requests.
        reply = fromAnswer(Answer::error(Catalog::ERR_BAD_REQUEST, "internal error", 500));
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.type.c_str());
}

Reply GameServer::Impl::api(const httplib::Request& req, const std::string& path, const Identity& id) {
    bool hasBody = req.method == "POST" || req.method == "PUT";
    Json body;
    if (hasBody) {
        // Compared as a prefix, so a charset after the media type is accepted.
        if (!startsWith(req.get_header_value("Content-Type"), "application/json"))
            return fromAnswer(Answer::error(Catalog::ERR_BAD_REQUEST, "リクエストが正しくありません"));
        if (!parseJson(req.body, body) || !body.is<JObject>())
            return fromAnswer(Answer::error(Catalog::ERR_BAD_REQUEST, "リクエストが正しくありません"));
    }
    // Comes before authenticate(), since the account to check against is only being made here.
    if (path == "account" && req.method == "POST") return fromAnswer(game->createAccount(id.uuid, id.password));
    // A new device may move an account here before it has one of its own.
    if (path == "player/move_data" && req.method == "POST") return fromAnswer(game->moveData(id.uuid, id.password, body));

    int64_t pid = 0;
    Answer err;
    // On success pid is the player the request acts for; on failure err holds the complete answer.
    if (!game->authenticate(id.uuid, id.password, path == "account/login", pid, err)) return fromAnswer(err);

    // A draw or a payment delivered again with the same digest and body is answered
    // from its first result (Game::handle); every other request is carried out.
    Query q;
    // If a name is repeated in the query, its last value stands.
    for (const auto& p : req.params) q[p.first] = p.second;
    return fromAnswer(game->handle(req.method, path, q, body, pid, id.hash));
}

Reply GameServer::Impl::versionDoc(const httplib::Request& req, const std::string& rest) {
    // rest: "<version>/<platform>.json"
    size_t slash = rest.find('/');
    static const char* platforms[] = {"android.json", "iphone.json", "ipad.json"};
    bool known = false;
    // The split is at the first slash, so "1.0/ipad.json" is known while "1.0/x/ipad.json" is not,
    // as "x/ipad.json" matches no platform.
    if (slash != std::string::npos)
        for (const char* p : platforms)
            if (rest.substr(slash + 1) == p) known = true;
    if (!known) return fromAnswer(Answer::error(Catalog::ERR_BAD_REQUEST, "not found", 404));
    std::string version = rest.substr(0, slash);
    std::string data = req.has_param("dataversion") ? req.get_param_value("dataversion") : std::string();
    Reply r;
    // Uses the port really bound, which differs from the option when that is 0.
    r.body = content.versionDocument(version, data, "http://127.0.0.1:" + std::to_string(port)).serialize();
    return r;
}

// The notices page of the game's web view (the home screen's notices button and
// the news button of the maintenance dialog). It is served during maintenance too.
Reply GameServer::Impl::noticesPage() {
    // Works character by character on the input, so the ampersands it writes are not escaped
    // again. Line breaks of the maintenance text become HTML breaks.
    auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\n': out += "<br>"; break;
                default: out += c;
            }
        }
        return out;
    };
    std::string body =
        "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>お知らせ</title></head><body>\n"
        "<h1>お知らせ</h1>\n";
    // Safe to read without a lock of its own, because serve() calls the handlers with mu held.
    if (maintenance)
        body += "<section id=\"maintenance\"><h2>メンテナンスのお知らせ</h2><p>" + escape(maintenanceText) +
                "</p></section>\n";
    body += "<section id=\"welcome\"><h2>ようこそ</h2><p>いつも遊んでいただきありがとうございます。<br>"
            "新しいミッションやガチャの情報はこちらでお知らせします。</p></section>\n</body></html>\n";
    Reply r;
    r.type = "text/html; charset=utf-8";
    r.body = body;
    return r;
}

Reply GameServer::Impl::contentFile(const std::string& rest) {
    size_t slash = rest.find('/');
    // The part before the first slash and everything after it are the two lookup keys, so the
    // second may contain slashes itself. Without a slash there is nothing to look up.
    const Content::File* f =
        slash == std::string::npos ? nullptr : content.find(rest.substr(0, slash), rest.substr(slash + 1));
    if (!f) {
        Reply r;
        r.status = 404;
        r.type = "text/plain";
        r.body = "not found";
        return r;
    }
    Reply r;
    r.body = f->bytes;
    r.type = f->type == "zip" ? "application/zip" : f->type == "json" ? JSON_TYPE : "application/octet-stream";
    return r;
}

Reply GameServer::Impl::coinOrder(const httplib::Request& req, const Identity& id) {
    if (!startsWith(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded"))
        return fromAnswer(Answer::error(Catalog::ERR_BAD_REQUEST, "リクエストが正しくありません"));
    std::map<std::string, std::string> form;
    size_t start = 0;
    const std::string& b = req.body;
    // With <= an empty body or a trailing "&" gives one more, empty part, which has no equals sign
    // and is skipped.
    while (start <= b.size()) {
        size_t end = b.find('&', start);
        if (end == std::string::npos) end = b.size();
        std::string part = b.substr(start, end - start);
        size_t eq = part.find('=');
        // Decoded only after splitting, so an encoded "&" or "=" inside a value does not break it
        // apart.
        if (eq != std::string::npos) form[urlDecode(part.substr(0, eq), true)] = urlDecode(part.substr(eq + 1), true);
        start = end + 1;
    }
    // The same credentials as every API request.
    int64_t pid = 0;
    Answer err;
    if (!game->authenticate(id.uuid, id.password, false, pid, err)) return fromAnswer(err);
    return fromAnswer(game->coinOrder(form, pid));
}

Reply GameServer::Impl::mangle(const Reply& r, const std::string& kind) {
    Reply out = r;
    Json v;
    // The kinds that rewrite members need a parsed body; if parsing fails they leave the reply as
    // it was. The status stays in any case.
    bool parsed = parseJson(r.body, v);
    // Integer division: a body of 101 bytes keeps its first 50.
    if (kind == "truncated") out.body = r.body.substr(0, r.body.size() / 2);
    else if (kind == "empty") out.body.clear();
    else if (kind == "not_json") {
        out.body = "<html><body>Bad Gateway</body></html>";
        out.type = "text/html; charset=utf-8";
    } else if (kind == "missing_members") out.body = "{}";
    else if (kind == "wrong_types" && parsed) out.body = wrongLeaves(v).serialize();
    else if (kind == "wrong_containers" && parsed) out.body = wrongContainers(v, 0).serialize();
    else if (kind == "null_members" && parsed) out.body = nullMembers(v, 0).serialize();
    return out;
}

Reply GameServer::Impl::controlState() {
    std::lock_guard<std::mutex> lk(mu);
    JObject o;
    o["port"] = num(port);
    o["maintenance"] = Json(maintenance);
    o["content_version"] = Json(content.settings().version);
    o["receipts"] = num(game->receiptCount());
    {
        // Taken inside mu, the same order as in control(); the reverse order somewhere else could
        // deadlock.
        std::lock_guard<std::mutex> hl(sleepMu);
        o["held"] = num(heldNow);
    }
    o["requests"] = Json(JArray(requestLog.begin(), requestLog.end()));
    Reply r;
    r.body = Json(o).serialize();
    return r;
}

Reply GameServer::Impl::control(const httplib::Request& req) {
    Json cmd;
    auto bad = [](const std::string& why) {
        Reply r;
        r.status = 400;
        r.body = Json(JObject{{"ok", Json(false)}, {"error", Json(why)}}).serialize();
        return r;
    };
    if (!parseJson(req.body, cmd) || !cmd.is<JObject>()) return bad("body is not a JSON object");
    std::lock_guard<std::mutex> lk(mu);
    const JObject& c = cmd.get<JObject>();
    int64_t n = 0;
    // One command may carry several switches. They take effect one by one, so those handled before
    // a bad one stay set.
    for (const auto& kv : c) {
        const std::string& key = kv.first;
        const Json& v = kv.second;
        if (key == "reset") {
            // Requests freed here still have to wait for mu, which this command owns, so they are
            // carried out only after the whole command has been applied.
            releaseHeld();
            fail = Fail();
            delay = Delay();
            malformed = Malformed();
            maintenance = false;
            maintenanceText = TXT_MAINTENANCE;
            game->setFixedTime(0);
            // Starts from the current settings, so the folders and the tutorial version survive a
            // reset. The request log and the stored players are not touched either.
            Content::Settings s = content.settings();
            s.mode = Content::Mode::Normal;
            s.target = "archive";
            s.entryName = "../x";
            s.appVersion.clear();
            s.version = opt.contentVersion;
            s.removeBase = opt.removeBase;
            s.removeCommon = opt.removeCommon;
            std::string err;
            if (!content.build(s, err)) return bad(err);
        } else if (key == "fail") {
            Fail f;
            f.count = static_cast<int>(getInt(v, "count", 1));
            f.errcode = static_cast<int>(getInt(v, "errcode", 0));
            f.errmsg = getStr(v, "errmsg", "エラーが発生しました");
            // The default depends on the kind of failure: 400 with a game error code, 503 for the
            // bare page.
            f.status = static_cast<int>(getInt(v, "status", f.errcode ? 400 : 503));
            f.path = getStr(v, "path");
            // Checked before the switch is assigned, so a refused command leaves the earlier one
            // in place.
            if (f.status < 100 || f.status > 599) return bad("status out of range");
            fail = f;
        } else if (key == "delay") {
            Delay d;
            // Capped at 600000 ms, ten minutes, while still 64 bits wide, so a huge value is cut
            // down before the narrowing.
            d.ms = static_cast<int>(std::min<int64_t>(getInt(v, "ms", 0), 600000));
            d.count = static_cast<int>(getInt(v, "count", -1));
            d.path = getStr(v, "path");
            delay = d;
        } else if (key == "hold") {
            // The next `count` requests whose path holds `path` (-1: every one) wait, before the server
            // carries them out, until "release": the test decides when their answers come.
            Hold h;
            h.count = static_cast<int>(getInt(v, "count", 1));
            h.path = getStr(v, "path");
            std::lock_guard<std::mutex> hl(sleepMu);
            // Replaces what was left of an earlier hold; requests already waiting stay held until
            // a release.
            hold = h;
        } else if (key == "release") {
            releaseHeld();
        } else if (key == "malformed") {
            static const char* kinds[] = {"truncated", "empty", "not_json", "missing_members",
                                          "wrong_types", "wrong_containers", "null_members"};
            Malformed m;
            m.kind = getStr(v, "kind");
            bool known = false;
            for (const char* k : kinds) known = known || m.kind == k;
            // Refused here because mangle() passes a reply through unchanged for a kind it does
            // not know.
            if (!known) return bad("unknown malformed kind");
            m.count = static_cast<int>(getInt(v, "count", 1));
            m.path = getStr(v, "path");
            malformed = m;
        } else if (key == "maintenance") {
            if (v.is<bool>()) {
                maintenance = v.get<bool>();
            } else {
                // In the object form anything but "on": true switches maintenance off, so
                // {"errmsg": "x"} alone stores the text and ends it.
                maintenance = member(v, "on").is<bool>() && member(v, "on").get<bool>();
                if (hasString(v, "errmsg")) maintenanceText = getStr(v, "errmsg");
            }
        } else if (key == "time") {
            if (!readIntLoose(v, n)) return bad("time must be a number");
            game->setFixedTime(n);
        } else if (key == "clear_log") {
            requestLog.clear();
        } else if (key == "content") {
            // A copy: a refused mode returns before build() is given any of the changes.
            Content::Settings s = content.settings();
            if (hasString(v, "mode") && !Content::modeFromName(getStr(v, "mode"), s.mode)) return bad("unknown mode");
            if (hasString(v, "target")) s.target = getStr(v, "target");
            if (hasString(v, "entry")) s.entryName = getStr(v, "entry");
            if (hasString(v, "version")) s.version = getStr(v, "version");
            // Tests the type directly, so an empty text is accepted and clears an earlier app
            // version.
            if (member(v, "app_version").is<std::string>()) s.appVersion = getStr(v, "app_version");
            const Json& rf = member(v, "removefiles");
            auto texts = [](const Json& a) {
                std::vector<std::string> out;
                if (a.is<JArray>())
                    for (const auto& e : a.get<JArray>())
                        if (e.is<std::string>()) out.push_back(e.get<std::string>());
                return out;
            };
            // Given "removefiles", both lists are replaced: {"base": ["a"]} sets one entry for
            // base and empties common. Without it both stay.
            if (rf.is<JObject>()) {
                s.removeBase = texts(member(rf, "base"));
                s.removeCommon = texts(member(rf, "common"));
            }
            std::string err;
            if (!content.build(s, err)) return bad(err);
        } else {
            return bad("unknown switch " + key);
        }
    }
    Reply r;
    r.body = Json(JObject{{"ok", Json(true)}}).serialize();
    return r;
}

GameServer::GameServer(ServerOptions options) : m_impl(new Impl) { m_impl->opt = std::move(options); }

GameServer::~GameServer() { stop(); }

bool GameServer::start(std::string& error) {
    Impl& s = *m_impl;
    // A second call on a running server changes nothing and reports success.
    if (s.running) return true;
    if (s.opt.dbPath.empty()) {
        error = "no state file given (--db)";
        return false;
    }
    if (!s.store.open(s.opt.dbPath, error)) return false;
    // Built only after the store has been opened, and fully set up before the first request can
    // arrive.
    s.game.reset(new Game(s.store, s.opt.testSeed, s.opt.masterPath));
    s.game->setNewPlayersFinishedTutorial(s.opt.tutorialDone);
    s.game->setFixturePlayers(s.opt.fixturePlayers);
    s.game->setFixtureHoldings(s.opt.fixtureHoldings);
    s.game->setStoreKey(s.opt.storeKey);
    Content::Settings cs;
    cs.contentDir = s.opt.contentDir;
    cs.masterPath = s.opt.masterPath;
    cs.version = s.opt.contentVersion;
    cs.tutorialVersion = s.opt.tutorialContentVersion;
    cs.removeBase = s.opt.removeBase;
    cs.removeCommon = s.opt.removeCommon;
    // Done before binding, so bad content is reported as a start error and no client meets a
    // server without content.
    if (!s.content.build(cs, error)) return false;

    s.route();
    if (s.opt.port == 0) {
        s.port = s.http.bind_to_any_port("127.0.0.1");
    } else {
        // Both ways of binding end in one test: a failed bind leaves a port of zero or less.
        s.port = s.http.bind_to_port("127.0.0.1", s.opt.port) ? s.opt.port : -1;
    }
    if (s.port <= 0) {
        error = "cannot bind 127.0.0.1:" + std::to_string(s.opt.port);
        return false;
    }
    // Cleared before the thread starts; left over from an earlier stop(), it would make every
    // delay and hold return at once.
    s.stopping = false;
    s.thread = std::thread([&s] { s.http.listen_after_bind(); });
    // Waits up to 500 times 2 ms, about a second, for the listening loop to run, so that a stop()
    // right after start() finds a server to stop.
    for (int i = 0; i < 500 && !s.http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s.running = true;
    return true;
}

void GameServer::stop() {
    Impl& s = *m_impl;
    if (!s.running) return;
    {
        std::lock_guard<std::mutex> lk(s.sleepMu);
        // Set under sleepMu so that a request just about to wait cannot miss it.
        s.stopping = true;
    }
    // Sleeping and held requests must wake before the join below, since the listening thread ends
    // only when its workers have finished.
    s.sleepCv.notify_all();
    s.http.stop();
    if (s.thread.joinable()) s.thread.join();
    s.running = false;
    // Closed last, when no handler can be using it any more.
    s.store.close();
}

void GameServer::wait() {
    Impl& s = *m_impl;
    if (s.thread.joinable()) s.thread.join();
}

int GameServer::port() const { return m_impl->port; }

int GameServer::heldCount() const {
    std::lock_guard<std::mutex> lk(m_impl->sleepMu);
    return m_impl->heldNow;
}

bool GameServer::waitUntilHeld(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lk(m_impl->sleepMu);
    // Also wakes when the server stops, hence the second look at heldNow: stopping with 1 of 2
    // requests held returns false.
    return m_impl->sleepCv.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->heldNow >= count || m_impl->stopping; }) &&
           m_impl->heldNow >= count;
}

void GameServer::hold(const std::string& path, int count) {
    // Only sleepMu is needed, so tests can call this while a handler is busy under mu.
    std::lock_guard<std::mutex> lk(m_impl->sleepMu);
    m_impl->hold.count = count;
    m_impl->hold.path = path;
}

void GameServer::release() { m_impl->releaseHeld(); }

// Meaningful only after a successful start(); before that the port is still 0.
std::string GameServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_impl->port); }

}  // namespace robolane_server
