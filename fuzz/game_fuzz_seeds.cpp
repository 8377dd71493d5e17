// Writes the seed corpora of the fuzz targets over game code, one folder per
// target under the given folder: login answers, settings files, property
// lists (mission-resume saves among them) and archives and manifests (the
// content checks' first byte picks the kind).
#include <minizip/zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Builds each seed in memory and stores it through put, which creates the target's folder when
// needed and then writes one file. main goes through the targets one after another: JSON texts are
// written as they are, resumeSave builds a property list around a JSON text, and zipOf makes real
// archives by way of a scratch file. Seeds for targets that choose a reading by their first byte
// get that byte put in front. put makes only one folder level, so main creates the root first; a
// folder that exists already does no harm, and a second run overwrites the same files.
void put(const std::string& folder, const std::string& name, const std::string& bytes) {
    ::mkdir(folder.c_str(), 0700);
    // The string overload writes the full size, so seeds that start with or contain zero bytes are
    // kept whole. The temporary stream closes at the end of the statement, so the file is complete
    // when put returns.
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// Packs name and content pairs into an archive and returns its bytes. minizip writes to a path
// here, so the archive is made in the scratch file, read back and deleted. An empty result means
// the scratch file could not be opened for writing.
std::string zipOf(const std::string& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zf = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return std::string();
    for (const auto& e : entries) {
        // Zeroed file details carry no current time, so the same entries do not give new bytes on
        // each run.
        zip_fileinfo info{};
        // When an entry cannot be opened the loop stops, but the archive is still closed below, so
        // the entries before it are returned.
        if (zipOpenNewFileInZip64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
            break;
        // Folder entries such as "dlc/" come with empty content: they are opened and closed with
        // nothing written between.
        if (!e.second.empty()) zipWriteInFileInZip(zf, e.second.data(), static_cast<unsigned>(e.second.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the central directory, so it has to come before the file is read back;
    // without it the bytes would be no complete archive.
    zipClose(zf, nullptr);
    std::ifstream in(scratch, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    return bytes;
}

// The adjacent raw literals join into one JSON document, so the commas and brackets at their ends
// matter. The ids refer to each other: unit "55" is the player's card, fills deck place 1 and
// carries rune "r1" and skill "w1", and player "777" is on one side of each friend entry. Keep
// them in step when changing one. Null values (age, deck place 2) and the missing exp and
// skill_level of unit "56" are there as further shapes to read.
const char* kLogin =
    R"({"playerdata":{"player":{"id":"777"},"playeraccount":{"name":"テスト","invitecode":"INV77","age":null},)"
    R"("playerstatus":{"level":3,"exp":10,"action_point":5,"action_point_limit":10,"action_point_recovered_at":1798243000},)"
    R"("playerprofile":{"profile":"よろしく"},"playerpaymentage_limit":{"amount":0},)"
    R"("playertutorials":[{"tutorial_no":1,"progress":10},{"tutorial_no":2,"progress":2047}],)"
    R"("playercard":{"id":"55","card_id":1011,"level":4},)"
    R"("playercards":[{"id":"55","card_id":1011,"level":4,"exp":0,"skill_level":1},{"id":"56","card_id":1031,"level":1}],)"
    R"("playercardcollections":[{"card_id":1011},{"card_id":1031}],)"
    R"("playerdecks":[{"deck_no":1,"no":1,"playercard_id":"55"},{"deck_no":1,"no":2,"playercard_id":null}],)"
    R"("friends":[{"id":"f1","player_id":"777","to_player_id":"778"}],)"
    R"("friend_confirmations":[{"id":"f2","player_id":"777","to_player_id":"779","request":"sent"}],)"
    R"("playerrunes":[{"id":"r1","rune_id":3001,"level":1}],"playerpassiveskills":[{"id":"w1","passiveskill_id":4001}],)"
    R"("playercurrencies":[{"id":"c1","currency_id":1,"quantity":5},{"id":"c2","currency_id":2,"quantity":1500}],)"
    R"("playeritems":[{"id":"i1","item_id":1003001,"quantity":2}],)"
    R"("playercards_playerrunes":[{"playercard_id":"55","playerrune_id":"r1","slot":1}],)"
    R"("playercards_playerpassiveskills":[{"playercard_id":"55","playerpassiveskill_id":"w1","slot":1}],)"
    R"("playerfactory":[{"factory_id":1,"level":2}],"playerqueststatuses":[{"questcategory_id":1,"category_id":1,"area_no":1,"stage_no":1,"quest_no":1,"status":2}]},)"
    R"("logindata":{"loginprize":[{"login_prize_id":1,"day":1}],"questrescuebonus":{"sender_playeracount_name":"x","quantities":{"friend":1,"other":2}}},)"
    R"("publicswitches":[{"id":"1","publiccategory_id":1,"publictype":"gacha","ios":"","android":""}]})";

// A mission-resume save as the store writes it (offset 0x5A3C71).
std::string resumeSave() {
    // In decimal 5913713. Numbers stored with the offset are the real value plus this, so wave 3
    // is written as 5913716 and a zero as 5913713. Flags, counts, slot ids and the time are
    // written plain.
    const long k = 0x5A3C71;
    std::string data = "{\"missionReturnFlg\":1";
    // Names and values are paired by position, and the loop below runs to a fixed 18; a new key
    // needs its value at the same place and a higher bound.
    const char* keys[] = {"questCategoryId", "categoryId", "areaNo", "stageNo", "questNo", "selectDifficulity",
                          "currentDeckNo", "currentWave", "skillStone", "zeltGold", "parts", "tool", "vq",
                          "vqgetuplv", "rescue", "pbaseHp", "ebaseHp", "vyriumCubeNum"};
    long values[] = {1, 1, 1, 1, 1, 2, 0, 3, 4, 120, 2, 1, 350, 2, 0, 900, 1200, 1};
    for (int i = 0; i < 18; ++i) data += ",\"" + std::string(keys[i]) + "\":" + std::to_string(values[i] + k);
    data += ",\"vyriumCubeFlg\":1,\"tornadoNum\":" + std::to_string(k) + ",\"tornadoFlg\":0,\"time\":61.5";
    // Five slots, of which the first two are filled. Slot 1 gives sortieId_1 as plain 1, sortie_1
    // as 5913714 and level_1 as 5913716 (level 3); slots 2 to 4 hold offset zeros.
    for (int s = 0; s < 5; ++s) {
        std::string n = std::to_string(s);
        data += ",\"sortieId_" + n + "\":" + n + ",\"sortie_" + n + "\":" + std::to_string(k + (s < 2 ? 1 : 0));
        data += ",\"levelId_" + n + "\":" + n + ",\"level_" + n + "\":" + std::to_string(k + (s < 2 ? 3 : 0));
        data += ",\"typeId_" + n + "\":" + n + ",\"type_" + n + "\":" + std::to_string(k);
    }
    // The item id becomes 1003001 + 5913713 = 6916714. The plain dropItemCnt of 1 matches the
    // single entry with suffix _0, and the other three counts are 0 because no such entries are
    // written.
    data += ",\"dropItemId_0\":" + std::to_string(k + 1003001) + ",\"dropItemQuantity_0\":" + std::to_string(k + 1);
    data += ",\"dropItemCnt\":1,\"dropCardquantityCnt\":0,\"dropPassiveskillquantityCnt\":0,\"dropRunequantityCnt\":0";
    // One more drop with its own count of 1; the last piece also closes the JSON object opened at
    // the start.
    data += ",\"dropId_0\":" + std::to_string(k + 2) + ",\"dropquantity_0\":" + std::to_string(k + 3) +
            ",\"dropquantityCnt\":1}";
    // The JSON goes in as the text of a string element. It needs no escaping because it holds
    // neither an ampersand nor a less-than sign; quotes are allowed in element text.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>data</key>\n\t<string>") +
           data +
           "</string>\n\t<key>friendsData</key>\n\t<string>[{\"id\":\"f1\"}]</string>\n"
           "\t<key>othersData</key>\n\t<string>{\"players\":[]}</string>\n</dict>\n</plist>\n";
}

}  // namespace

// Writes all corpora in one pass and returns 2 when the folder argument is missing or there are
// too many. The result of single writes is not looked at, so 0 means the pass was completed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // The root's own parent must exist already, since mkdir makes one level.
    const std::string root = argv[1];
    ::mkdir(root.c_str(), 0700);

    const std::string login = root + "/login_answer_fuzz";
    put(login, "full.json", kLogin);
    put(login, "small.json",
        R"({"playerdata":{"player":{"id":"1"},"playertutorials":[],"playeritems":[],"playercards":[]},"publicswitches":[]})");
    // Null stands where lists are expected. Because "playerdata" is still an object,
    // login_answer_fuzz hands this to the stores even if the title refuses it.
    put(login, "nulls.json", R"({"playerdata":{"player":{"id":"1"},"playertutorials":null,"playercurrencies":null}})");

    // The answers of the other flows: a selector byte (0 login, then the
    // wrappers in answer_fuzz.cpp's order), then the answer.
    const std::string answers = root + "/answer_fuzz";
    // The count-and-character constructor is needed for the selector: a "\0" literal would be
    // taken as an empty C string and the byte would be lost.
    put(answers, "login.bin", std::string(1, '\0') + kLogin);
    // One answer body serves the draw, exchange, receipt and units seeds; only the selector byte
    // in front differs, so a change here changes four seeds.
    const char* const kUnitsAndCurrencies =
        R"({"balance":{"Card":{"1011":1}},"playerdata":{"player":{"id":"1001"},"playercards":[{"card_id":1001,"created_at":1798361182,"exp":0,"id":"1","level":1,"lock":0,"skill_level":1,"vigility_count":0}],"playercurrencies":[{"currency_id":1,"id":"16","quantity":0},{"currency_id":2,"id":"17","quantity":10000}],"playeritems":[{"id":"21","item_id":1004001,"quantity":3}],"playerstatus":{"level":1,"card_count_limit":100}}})";
    put(answers, "draw.bin", std::string(1, '\1') + kUnitsAndCurrencies);
    put(answers, "exchange.bin", std::string(1, '\2') + kUnitsAndCurrencies);
    put(answers, "presents.bin",
        std::string(1, '\3') +
            R"({"data":{"playerpresents":[{"created_at":1798361182,"id":"54","quantity":5,"summary":"ようこそ","thing_id":1,"thing_type":"Currency"}],"total":1}})");
    put(answers, "receipt.bin", std::string(1, '\4') + kUnitsAndCurrencies);
    put(answers, "friends.bin",
        std::string(1, '\5') +
            R"({"othersdata":{"playeraccounts":[{"player_id":"7","name":"ライバル","invitecode":"ABC","last_logined_at":1}],"playercards":[{"id":"70","card_id":1001,"level":3,"skill_level":1}],"players":[{"id":"7"}],"playerstatuses":[{"player_id":"7","playercard_id":"70","friend_count":1}]},"playerdata":{"friend_confirmations":[],"friends":[{"id":"9","player_id":"1001","to_player_id":"7"}],"player":{"id":"1001"}}})");
    // The screens' own readings (after the twelve wrappers): party, units, tuning, quest entry, cleared stages,
    // the lottery's give-back.
    put(answers, "party.bin",
        std::string(1, '\15') +
            R"({"playerdata":{"playerdecks":[{"deck_no":1,"no":1,"playercard_id":"1"},{"deck_no":1,"no":2,"playercard_id":null}]}})");
    // The escapes are octal: '\16' is byte 14, following party's '\15', which is 13 and so the
    // first after the twelve wrappers. Likewise '\20' below is 16 and '\22' is 18.
    put(answers, "units.bin", std::string(1, '\16') + kUnitsAndCurrencies);
    put(answers, "tuning.bin",
        std::string(1, '\17') +
            R"({"playerdata":{"playeritems":[{"id":"21","item_id":1004001,"quantity":3}],"playerrunes":[{"id":"5","rune_id":2001,"level":1,"power":10,"power_max":100,"updated_at":0}]}})");
    put(answers, "entry.bin",
        std::string(1, '\20') +
            R"({"playerdata":{"playerstatus":{"level":3,"action_point":5,"action_point_limit":10},"playerqueststatuses":[{"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":2}],"friends":[{"id":"9","player_id":"1001","to_player_id":"7"}]},"othersdata":{"playeraccounts":[{"player_id":"7","name":"ライバル"}],"playerstatuses":[{"player_id":"7","playercard_id":"70","level":4}],"playercards":[{"id":"70","card_id":1001,"level":3}]}})");
    put(answers, "cleared.bin",
        std::string(1, '\21') +
            R"({"cleared_stages":[{"questcategory_id":1,"category_id":1,"quest_level":1,"questgrade_id":2,"cleared_count":3}]})");
    put(answers, "giveback.bin",
        std::string(1, '\22') +
            R"({"playerdata":{"playercards":[{"card_id":1001,"created_at":0,"exp":0,"id":"1","level":1,"lock":0,"skill_level":1,"vigility_count":0}],"playerdecks":[{"deck_no":1,"no":1,"playercard_id":"1"}]}})");
    // Uses the exchange selector, but with an error code and message in place of any player data.
    put(answers, "refusal.bin", std::string(1, '\2') + R"({"errcode":1000001,"errmsg":"エラー"})");
    // Same selector and currency id as the exchange seed, with a quantity below zero.
    put(answers, "negative.bin", std::string(1, '\2') +
                                     R"({"playerdata":{"playercurrencies":[{"currency_id":2,"id":"17","quantity":-10}]}})");

    const std::string settings = root + "/settings_fuzz";
    // The values are texts, even the numeric ones, and the keys are among those settings_fuzz
    // reads.
    put(settings, "plain.json",
        R"({"version":1,"values":{"sessionID":"ab12","bgmVolume":"0.800000012","sortunitmode":"19","dlcVersion":"v0.0.7"}})");
    // A bare number instead of a text, and one beyond the range of a double, which ends near
    // 1.8e308.
    put(settings, "huge.json", R"({"version":1,"values":{"k":1e400}})");
    // Number texts at the edges of the typed reads: .5e300 fits a double but not a float, -1e300
    // fits no integer, and "nan" is not an ordinary number.
    put(settings, "numbers.json", R"({"version":1,"values":{"k":".5e300","tutorialScene":"-1e300","seVolume":"nan"}})");

    const std::string plist = root + "/plist_fuzz";
    put(plist, "resume.plist", resumeSave());
    // Mixes string, integer, real, boolean and dictionary in one array, with escaped characters in
    // the innermost text.
    put(plist, "receipts.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>receiptque</key>\n"
        "\t<array>\n\t\t<string>receipt-a,120,JPY</string>\n\t\t<integer>5</integer>\n\t\t<real>2.5</real>\n"
        "\t\t<true/>\n\t\t<dict><key>n</key><string>&amp;&lt;</string></dict>\n\t</array>\n</dict>\n</plist>\n");
    put(plist, "removed.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>data</key>\n"
        "\t<string></string>\n</dict>\n</plist>\n");

    const std::string content = root + "/content_checks_fuzz";
    // Lies beside the corpus folders, not in one, so it cannot be taken for a seed. Each zipOf
    // call deletes it, which lets the next reuse the path.
    const std::string scratch = root + "/scratch.zip";
    // A first byte of 0 is even and selects the archive reading. The entries cover a folder, a
    // short file and 300 equal bytes that deflate to far fewer.
    put(content, "archive.bin",
        std::string(1, '\0') + zipOf(scratch, {{"dlc/", ""}, {"dlc/help/a.png", "PNG-A"}, {"common/se/9006.mp3", std::string(300, 'm')}}));
    // Names the file that the target puts in place before each input, so unpacking has an
    // installed file to replace.
    put(content, "replace.bin", std::string(1, '\0') + zipOf(scratch, {{"dlc/installed.png", "new"}, {"dlc/b.txt", "b"}}));
    // A plain entry comes before one that climbs out. Seen from the content folder, ../x.txt would
    // land in the environment's root, where the target's listing would show it.
    put(content, "escape.bin", std::string(1, '\0') + zipOf(scratch, {{"dlc/ok.txt", "ok"}, {"../x.txt", "x"}}));
    // A first byte of 1 is odd and selects the document reading. From the content folder,
    // ../sentinel.txt is the file the target writes in the root, so deleting it would change the
    // listing and abort.
    put(content, "manifest.bin",
        std::string(1, '\1') +
            R"({"addfiles":["dlc/installed.png"],"removefiles":["dlc/old.png","../sentinel.txt"],"new_version":"v0.0.7"})");
    put(content, "version.bin",
        std::string(1, '\1') +
            R"({"appversion":{},"dlcversion":{"version":"v0.0.7","dlcfiles":[{"filename":"http://h/a.zip","checksum":"00","filesize":10,"full_filesize":20,"filetype":"zip"}]},"gameversion":{"filename":"http://h/db","checksum":"11"}})");
    return 0;
}
