/*
 * Sends a small property-list tree through the writer and back, feeds the parser standard and
 * damaged XML, and lets Python's plistlib judge both directions. The fixture points the writable
 * path at a temp folder, so writing takes a bare file name while reading takes a full path.
 * Dictionaries and arrays come back as themselves, but numbers, booleans, dates and data come back
 * as String, which is why most checks compare text through one lookup helper. Trees made by a test
 * stay in the autorelease pool until the fixture clears it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "FileTestSupport.h"
#include "engine/base/Values.h"
#include "engine/platform/Plist.h"

using namespace engine;
using testsupport::readRaw;
using testsupport::TempDir;
using testsupport::writeRaw;

namespace {

// Prepended to parser input, this also makes the parser get past an XML declaration and a DOCTYPE
// before the root element.
const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Mixes multi-byte UTF-8, both kinds of quote, the three characters XML escapes, a tab and a CR LF
// pair. A raw CR would be read back as LF, so the round trip is exact only if the writer puts the
// CR out as a character reference.
const std::string kTricky = "友達 \"ロボ\" & <タグ> 'it's'\r\nline2\ttab ★";

// A null dictionary or a failed cast gives the placeholder text, so a lookup that goes wrong shows
// as a failed comparison instead of a null dereference.
std::string stringAt(const Dictionary* d, const std::string& key) {
    const auto* s = as<String>(d ? d->objectForKey(key) : nullptr);
    return s ? s->getString() : "<missing>";
}

class PlistTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops here when there is no temp folder, before an empty string can become the writable
        // path.
        ASSERT_FALSE(tmp.path().empty());
        FileUtils::getInstance()->setWritablePath(tmp.path());
    }
    // Lets go of the trees the test created and did not retain, so they don't pile up from one
    // test to the next.
    void TearDown() override { AutoreleasePool::getInstance()->clear(); }

    // {"data": tricky, "friendsData": [..], "nested": {"empty": [], "n": 5, ...}}
    Dictionary* sample() {
        // Every call builds a new tree and retains nothing, so a caller may use it only until the
        // pool is cleared.
        Dictionary* root = Dictionary::create();
        root->setObject(String::create(kTricky), "data");
        Array* friends = Array::create();
        friends->addObject(String::create("一"));
        // An empty string must survive as an element of its own: the array has to come back with
        // three entries, not two.
        friends->addObject(String::create(""));
        Dictionary* inner = Dictionary::create();
        // Markup characters in a key, because keys need escaping just as values do.
        inner->setObject(String::create("x"), "k&<>");
        friends->addObject(inner);
        root->setObject(friends, "friendsData");
        Dictionary* nested = Dictionary::create();
        nested->setObject(Array::create(), "empty");
        nested->setObject(Dictionary::create(), "emptyDict");
        nested->setObject(Integer::create(-5), "n");
        // 0.25 is exact in binary, so its text is the same whichever way it is formatted back.
        nested->setObject(Double::create(0.25), "r");
        nested->setObject(Bool::create(true), "t");
        nested->setObject(Bool::create(false), "f");
        root->setObject(nested, "nested");
        return root;
    }

    // Declared before tmp and therefore destroyed after it: the folder object goes first, then the
    // guard.
    testsupport::FileUtilsGuard guard;
    TempDir tmp;
};

TEST_F(PlistTest, WrittenDictionaryReadsBackWithEscapesAndJapanese) {
    ASSERT_TRUE(plist::writeDictionary(sample(), "friends.plist"));
    // The exact listing also proves that no temporary file is left beside the result.
    EXPECT_EQ(testsupport::listDir(tmp.path()), (std::vector<std::string>{"friends.plist"}));

    Dictionary* back = plist::readDictionary(tmp / "friends.plist");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stringAt(back, "data"), kTricky);
    auto* friends = as<Array>(back->objectForKey("friendsData"));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(friends->count(), 3u);
    EXPECT_EQ(as<String>(friends->objectAtIndex(0))->getString(), "一");
    EXPECT_EQ(as<String>(friends->objectAtIndex(1))->getString(), "");
    EXPECT_EQ(stringAt(as<Dictionary>(friends->objectAtIndex(2)), "k&<>"), "x");
    auto* nested = as<Dictionary>(back->objectForKey("nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(as<Array>(nested->objectForKey("empty"))->count(), 0u);
    EXPECT_EQ(as<Dictionary>(nested->objectForKey("emptyDict"))->count(), 0u);
    // Scalars are read as text whatever their element: the integer -5 gives "-5", true gives "1"
    // and false gives "0".
    EXPECT_EQ(stringAt(nested, "n"), "-5");
    EXPECT_EQ(stringAt(nested, "r"), "0.25");
    EXPECT_EQ(stringAt(nested, "t"), "1");
    EXPECT_EQ(stringAt(nested, "f"), "0");
    // Insertion order is kept.
    EXPECT_EQ(back->entries().front().textKey, "data");
    EXPECT_EQ(back->entries().back().textKey, "nested");
}

TEST_F(PlistTest, ReadsStandardElementsAsText) {
    std::string text = std::string(kHeader) +
                       "<!-- comment -->\n<plist version=\"1.0\">\n<dict>\n"
                       "  <key>receiptque</key>\n  <array>\n    <string>r1</string>\n    <string/>\n  </array>\n"
                       "  <key>int</key> <integer> 42 </integer>\n"
                       "  <key>real</key><real>-1.5e3</real>\n"
                       "  <key>yes</key><true/>\n  <key>no</key><false/>\n"
                       "  <key>when</key><date>2024-01-02T03:04:05Z</date>\n"
                       "  <key>bytes</key><data>\n  AAEC\n  /w==\n</data>\n"
                       "  <key>ent</key><string>&lt;&amp;&gt;&quot;&apos;&#x3042;&#12354;&#13;</string>\n"
                       "  <key>cdata</key><string><![CDATA[<raw & text>]]></string>\n"
                       "  <key>crlf</key><string>a\r\nb\rc</string>\n"
                       "  <key>empty</key><dict/>\n"
                       "</dict>\n</plist>\n";
    Dictionary* d = plist::parseDictionary(text);
    ASSERT_NE(d, nullptr);
    auto* q = as<Array>(d->objectForKey("receiptque"));
    ASSERT_NE(q, nullptr);
    // The self-closing string counts as an element and reads as an empty string.
    ASSERT_EQ(q->count(), 2u);
    EXPECT_EQ(as<String>(q->objectAtIndex(0))->getString(), "r1");
    EXPECT_EQ(as<String>(q->objectAtIndex(1))->getString(), "");
    // The blanks around 42 are dropped, while the real below keeps its spelling and does not
    // become -1500.
    EXPECT_EQ(stringAt(d, "int"), "42");
    EXPECT_EQ(stringAt(d, "real"), "-1.5e3");
    EXPECT_EQ(stringAt(d, "yes"), "1");
    EXPECT_EQ(stringAt(d, "no"), "0");
    EXPECT_EQ(stringAt(d, "when"), "2024-01-02T03:04:05Z");
    // Data stays base64 text and is not decoded; only the line breaks and indentation inside it
    // go, joining "AAEC" and "/w==".
    EXPECT_EQ(stringAt(d, "bytes"), "AAEC/w==");
    // Hexadecimal 3042 and decimal 12354 are the same character, hence the doubled letter. The CR
    // written as a reference is kept.
    EXPECT_EQ(stringAt(d, "ent"), "<&>\"'ああ\r");
    EXPECT_EQ(stringAt(d, "cdata"), "<raw & text>");
    // Raw line ends are normalised as XML demands: CR LF becomes one LF, and so does a lone CR.
    EXPECT_EQ(stringAt(d, "crlf"), "a\nb\nc");
    EXPECT_NE(as<Dictionary>(d->objectForKey("empty")), nullptr);
}

TEST_F(PlistTest, MalformedInputGivesNull) {
    // 5000 arrays opened and never closed, to show that deep nesting ends in null and does not
    // exhaust the stack.
    const std::string deep = std::string(kHeader) + "<plist>" + [] {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "<array>";
        return s;
    }();
    // Most entries break one rule: a key without a value, a value without a key, crossed closing
    // tags, an unknown entity, a character reference to zero or to one past the last code point
    // 10FFFF. Order matters, since the array-rooted entry is fetched by its index 17 further down.
    const std::string cases[] = {
        "",
        "not xml at all",
        "bplist00\x01\x02",
        "<plist version=\"1.0\">",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>v</string></dict></plist>",
        "<plist><dict><key>a</key><string>v</dict></plist>",
        "<plist><dict><key>a</key><string>v</string></array></plist>",
        "<plist><dict><key>a</key><string>&bogus;</string></dict></plist>",
        "<plist><dict><key>a</key><string>&#0;</string></dict></plist>",
        "<plist><dict><key>a</key><string>&#x110000;</string></dict></plist>",
        "<plist><dict><key>a</key><string>x<b>y</b></string></dict></plist>",
        "<plist><dict><key>a</key><unknown/></dict></plist>",
        "<plist><dict/></plist><plist><dict/></plist>",
        "<plist><dict/></plist>trailing",
        "<plist><dict><key>a</key><string><![CDATA[open</string></dict></plist>",
        "<plist><dict><!-- open </dict></plist>",
        "<plist><array><string>top array</string></array></plist>",
        deep,
    };
    // A whole case must give null; for its prefixes the result is not looked at, only that the
    // call returns. The limit of 200 spares the deep case tens of thousands of parses.
    for (const std::string& c : cases) {
        EXPECT_EQ(plist::parseDictionary(c), nullptr) << c.substr(0, 80);
        // Every prefix of a malformed text is malformed too and must not crash.
        for (std::size_t n = 0; n < c.size() && n < 200; ++n) plist::parseDictionary(c.data(), n);
    }
    // A valid file cut anywhere before its closing tag is damaged.
    std::string good = plist::serialize(sample());
    // Lengths run from 0 to size - 2. The text short of just its last character is not tried, and
    // the full text must parse below.
    for (std::size_t n = 0; n + 1 < good.size(); ++n) {
        Dictionary* d = plist::parseDictionary(good.data(), n);
        EXPECT_EQ(d, nullptr) << n;
    }
    EXPECT_NE(plist::parseDictionary(good), nullptr);
    EXPECT_EQ(plist::readDictionary(tmp / "absent.plist"), nullptr);
    // The same text that was refused as a dictionary is well formed and parses once an array is
    // asked for.
    EXPECT_NE(plist::parseArray(cases[17].data(), cases[17].size()), nullptr);
}

TEST_F(PlistTest, WritingFailsCleanlyAndKeepsTheOldFile) {
    ASSERT_TRUE(plist::writeDictionary(sample(), "receipt.plist"));
    std::string before = readRaw(tmp / "receipt.plist");
    EXPECT_FALSE(plist::writeDictionary(nullptr, "receipt.plist"));
    // A missing folder makes the write fail; it is not created on the way.
    EXPECT_FALSE(plist::writeDictionary(sample(), "missing/folder/receipt.plist"));
    // Compared byte by byte: the refused null dictionary must not have emptied or replaced the
    // file already there.
    EXPECT_EQ(readRaw(tmp / "receipt.plist"), before);
}

// Missing is kept apart from Failed so that a machine without python3 skips the test, while a
// script error fails it.
enum class PythonRun { Ok, Failed, Missing };

// Runs a Python snippet with argv[1..] = the given temp-folder paths (one
// interpreter start: a missing python3 shows as the shell's status 127).
PythonRun runPython(const TempDir& dir, const std::string& script, const std::string& a, const std::string& b) {
    const std::string scriptPath = dir / "check.py";
    if (!writeRaw(scriptPath, script)) return PythonRun::Failed;
    // The single quotes hold paths with blanks together; the paths themselves must contain no
    // single quote.
    const std::string command = "python3 '" + scriptPath + "' '" + a + "' '" + b + "'";
    int status = std::system(command.c_str());
    if (status == 0) return PythonRun::Ok;
    // std::system returns a wait status, not an exit code, so 127 has to be unpacked with the
    // macros. -1 means no child process could be started and counts as a failure.
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 127) return PythonRun::Missing;
    return PythonRun::Failed;
}

// A macro because GTEST_SKIP and ASSERT_EQ return from the function they stand in: inside a helper
// they would leave only the helper and the test would run on.
#define ASSERT_PYTHON_RUNS(call)                                                   \
    do {                                                                           \
        PythonRun run = (call);                                                    \
        if (run == PythonRun::Missing) GTEST_SKIP() << "python3 not available";    \
        ASSERT_EQ(run, PythonRun::Ok);                                             \
    } while (0)

TEST_F(PlistTest, PythonPlistlibReadsWhatWeWrite) {
    ASSERT_TRUE(plist::writeDictionary(sample(), "ours.plist"));
    ASSERT_PYTHON_RUNS(runPython(tmp,
                          "import json, plistlib, sys\n"
                          "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)\n"
                          "with open(sys.argv[2], 'w', encoding='utf-8') as f:\n"
                          "    f.write(json.dumps(d, ensure_ascii=False, sort_keys=True, separators=(',', ':')))\n",
                          tmp / "ours.plist", tmp / "ours.json"));
    // Sorted keys make the text predictable, so order is not tested here. Types are: false, -5 and
    // 0.25 stand unquoted, which shows the writer emits real booleans and numbers even though our
    // own reader returns text.
    EXPECT_EQ(readRaw(tmp / "ours.json"),
              "{\"data\":\"友達 \\\"ロボ\\\" & <タグ> 'it's'\\r\\nline2\\ttab ★\","
              "\"friendsData\":[\"一\",\"\",{\"k&<>\":\"x\"}],"
              "\"nested\":{\"empty\":[],\"emptyDict\":{},\"f\":false,\"n\":-5,\"r\":0.25,\"t\":true}}");
}

TEST_F(PlistTest, WeReadWhatPythonPlistlibWrites) {
    // This script uses only its first argument; the "-" merely fills the second.
    ASSERT_PYTHON_RUNS(runPython(tmp,
                          "import datetime, plistlib, sys\n"
                          "d = {'receiptque': ['受領 <1>', 'r&2'], 'n': 3, 'x': 1.5, 'ok': True,\n"
                          "     'blob': b'\\x00\\x01', 'when': datetime.datetime(2024, 1, 2, 3, 4, 5),\n"
                          "     'sub': {'深い': {'a': []}}}\n"
                          "with open(sys.argv[1], 'wb') as f: plistlib.dump(d, f)\n",
                          tmp / "theirs.plist", "-"));
    Dictionary* d = plist::readDictionary(tmp / "theirs.plist");
    ASSERT_NE(d, nullptr);
    auto* q = as<Array>(d->objectForKey("receiptque"));
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->count(), 2u);
    EXPECT_EQ(as<String>(q->objectAtIndex(0))->getString(), "受領 <1>");
    EXPECT_EQ(as<String>(q->objectAtIndex(1))->getString(), "r&2");
    EXPECT_EQ(stringAt(d, "n"), "3");
    EXPECT_EQ(stringAt(d, "x"), "1.5");
    EXPECT_EQ(stringAt(d, "ok"), "1");
    // The two bytes 0 and 1 in base64, again left undecoded.
    EXPECT_EQ(stringAt(d, "blob"), "AAE=");
    EXPECT_EQ(stringAt(d, "when"), "2024-01-02T03:04:05Z");
    auto* sub = as<Dictionary>(d->objectForKey("sub"));
    ASSERT_NE(sub, nullptr);
    auto* deep = as<Dictionary>(sub->objectForKey("深い"));
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(as<Array>(deep->objectForKey("a")), nullptr);
}

}  // namespace
