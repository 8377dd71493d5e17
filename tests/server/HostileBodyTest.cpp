/*
 * Sends malformed or extremely nested JSON to a player route and to the control route of one
 * running server, expecting both to refuse it, then confirms that ordinary requests still succeed.
 */
#include "ServerFixture.h"

using namespace server_test;

namespace {

// Objects nested far deeper than any real body; each level opens `{"a":`.
std::string deepObjects(int levels, bool closed) {
    std::string text;
    // Five bytes open a level and one closes it, so two closed levels take 13 bytes with the "1".
    text.reserve(static_cast<std::size_t>(levels) * 6 + 2);
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    if (closed) text.append(static_cast<std::size_t>(levels), '}');
    return text;
}

}  // namespace

TEST_F(ServerTest, HostileBodiesAreRefusedAndTheServerKeepsAnswering) {
    signUp();
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"deep objects", deepObjects(60000, true)},
        {"deep objects, open", deepObjects(60000, false)},
        {"deep mixed", [] {
             std::string text;
             // Each pass opens an array and an object, so the text nests 80000 levels and closes
             // none.
             for (int i = 0; i < 40000; ++i) text += "[{\"a\":";
             return text;
         }()},
        {"number beyond a double", R"({"name":1e400})"},
        {"bytes after the value", R"({"name":"A"}<html>)"},
    };
    for (const Case& c : cases) {
        Result api = send("PUT", "player/update_name", c.body);
        EXPECT_EQ(api.errcode(), 1000001) << c.name;
        // The new local hides the fixture method of the same name even in its own initializer,
        // hence `this->`.
        Result control = this->control(c.body);
        EXPECT_EQ(control.status, 400) << c.name;
    }
    // A nesting of ordinary depth still reads, and the server is still up.
    EXPECT_EQ(control(R"({"reset":true})").status, 200);
    EXPECT_EQ(send("PUT", "player/update_name", R"({"name":"A"})").status, 200);
    Json nested;
    EXPECT_TRUE(robolane_server::parseJson(deepObjects(90, true), nested));
}
