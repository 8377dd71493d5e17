/*
 * Turns the text tables of a content folder into the files of a game pack: styled pictures, fonts,
 * MP3 sounds, sprite animations, particle descriptions and copied scripts. The work has two
 * phases: plan() reads the tables and fills m_items, and build() turns one item into one or more
 * outputs in memory. run() drives both, writes what changed, refuses two different contents for
 * one path and deletes files that the previous index lists but this run did not make. Many items
 * point into the rows held by m_tables, so those tables must stay untouched between planning and
 * building. Errors travel as a false return with a message in the caller's string, which may be
 * null.
 */
#include "ContentPack.h"

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "SsbaWriter.h"

// Handed to posix_spawn so that child programs inherit this process's environment; POSIX leaves
// its declaration to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace content_gen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns false in every case, so a caller can store the message and leave in one statement:
// return fail(error, "...").
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool readBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which is caught here before the cast to an unsigned size could
    // turn it into a huge resize. An empty file succeeds with an empty vector.
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in) || in.eof();
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Keeps the trailing slash, so folder + file name works for both cases: "a/b.png" gives "a/", and
// a bare "b.png" gives an empty string.
std::string folderOf(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Drops the folder and the last extension: "dlc/x/a.b.png" gives "a.b". The folder goes first, so
// a dot in a folder name cannot be taken for the extension.
std::string stemOf(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Takes six hex digits without a leading '#'; another length or a stray character gives the
// fallback. For "ff8000" the shifts and the narrowing casts yield red 255, green 128, blue 0, and
// alpha is fixed at 255.
Rgba parseColour(const std::string& hex, Rgba fallback) {
    if (hex.size() != 6) return fallback;
    char* end = nullptr;
    unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (*end != '\0') return fallback;
    return Rgba{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 255};
}

// Code points of the JIS X 0208 rows from `firstRow` to `lastRow` (EUC-JP
// lead bytes 0xA1 + row - 1), through the C library's converter.
std::vector<uint32_t> jisRows(int firstRow, int lastRow) {
    std::vector<uint32_t> out;
    iconv_t cd = iconv_open("UTF-32LE", "EUC-JP");
    // Without this converter the list stays empty. That is no error here: glyphSet then simply
    // gains nothing from the set.
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            // Row and cell each count from 1 and are offset by 0xA0, so row 16, cell 1 becomes the
            // bytes 0xB0 0xA1.
            char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            char outBuf[8];
            char* ip = in;
            char* op = outBuf;
            size_t il = 2, ol = sizeof outBuf;
            // Puts the converter back into its initial state, so that a cell that failed to
            // convert cannot affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Skips unassigned cells, which fail to convert. The buffer holds two UTF-32 units, so
            // exactly one code point leaves 4 of its 8 bytes free; other results are skipped too.
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 4) continue;
            // Assembles the little-endian bytes by hand, so the result does not depend on the
            // machine's byte order. The casts to uint8_t stop bytes above 0x7F from being
            // sign-extended into the upper bits.
            uint32_t cp = static_cast<uint8_t>(outBuf[0]) | (static_cast<uint8_t>(outBuf[1]) << 8) |
                          (static_cast<uint8_t>(outBuf[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(outBuf[3])) << 24);
            out.push_back(cp);
        }
    }
    iconv_close(cd);
    return out;
}

// ---- sounds ----

std::vector<int16_t> synthesise(int number, double seconds, const std::string& style, int rate) {
    // At least one sample, however short the sound. At 22050 samples a second, 0.25 seconds gives
    // 5512 samples, the fraction being cut off.
    const int count = std::max(1, static_cast<int>(seconds * rate));
    std::vector<int16_t> pcm(static_cast<std::size_t>(count));
    // A pitch from the number, so sounds are told apart by ear.
    const double base = 262.0 * std::pow(2.0, static_cast<double>(number % 24) / 12.0);
    // Frequency ratios of the arpeggio: root, third, fifth and octave. For number 0 the base is
    // 262 Hz, and since the music plays an octave lower, its notes are 131, 163.75, 196.5 and 262
    // Hz.
    const double steps[4] = {1.0, 1.25, 1.5, 2.0};
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double f = base, env;
        if (style == "bgm") {
            // A looping arpeggio of half-second notes.
            int note = static_cast<int>(t / 0.5) % 4;
            // Time since the current note began. The envelope runs on it, so each note gets its
            // own 10 ms rise, which avoids a click, and its own decay.
            double local = std::fmod(t, 0.5);
            f = base * 0.5 * steps[note];
            env = std::min(1.0, local / 0.01) * std::exp(-local * 4.0) * 0.5;
        } else {
            // A 5 ms rise, then a decay scaled by the whole length: at the last moment the factor
            // is about e^-12, so a sound fades to practically nothing whether it is short or long.
            env = std::min(1.0, t / 0.005) * std::exp(-t * 12.0 / seconds) * 0.6;
            if (style == "voice") f = base * (1.0 + 0.3 * std::sin(2.0 * kPi * 6.0 * t));
        }
        double v = std::sin(2.0 * kPi * f * t) * env;
        // The envelope stays at or below 0.6, so samples stay within about 19660 either way and
        // fit int16_t without clamping.
        pcm[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return pcm;
}

// Starts a program directly, without a shell, so arguments need no quoting. posix_spawn does not
// search PATH, so argv[0] must already be a path, such as the one findExecutable returns.
bool runProgram(const std::vector<std::string>& argv, std::string* error) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call. The const_cast is needed
    // because posix_spawn takes an array of char*, and that array must end with the null pointer
    // added below.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return fail(error, "cannot start " + argv[0]);
    int status = 0;
    // Waits for the child to end. Only a normal exit with status 0 counts as success; a program
    // ended by a signal fails WIFEXITED.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(error, argv[0] + " failed");
    return true;
}

// Creates an empty file with a unique name and returns its path, or an empty string on failure.
// The file exists from then on, and the caller has to unlink it.
std::string tempPath(const std::string& suffix) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string tmpl = (dir / ("robolane-content-XXXXXX" + suffix)).string();
    // mkstemps overwrites the X's in place, so it needs a writable, null-terminated copy of the
    // template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // The suffix length tells mkstemps how many characters follow the six X's, so the file keeps
    // its ".wav" or ".mp3" ending.
    int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return std::string();
    ::close(fd);
    return std::string(buf.data());
}

// ---- animations ----

ssba_writer::Record partRecord(int part, int srcX, int srcY, int srcW, int srcH, int originX, int originY) {
    ssba_writer::Record r;
    r.flags = 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200;
    r.partIndex = part;
    r.srcX = srcX;
    r.srcY = srcY;
    r.srcWidth = srcW;
    r.srcHeight = srcH;
    r.originX = originX;
    r.originY = originY;
    return r;
}

// Rounds to the nearest integer with halves going away from zero, so 2.5 gives 3 and -2.5 gives
// -3. Movements to either side therefore stay symmetric.
int roundi(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// ---- executables ----

std::string findExecutable(const std::string& name) {
    if (name.empty()) return std::string();
    // A name with a slash is taken as a path and is not looked up in PATH. In each case an empty
    // result means that nothing executable was found.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::stringstream ss(dirs);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // An empty PATH entry, which a shell would read as the current directory, is skipped.
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

// ---- planning ----

Pack::Pack(Settings settings) : m_settings(std::move(settings)) {}

// Has to succeed before build() is used: it fills the tables and the motion list, opens the font,
// looks for the encoder and then creates the items. The planners run in a fixed order, which is
// also the order of m_items, and the first failure stops the rest.
bool Pack::plan(std::string* error) {
    // Items hold pointers to rows in m_tables, so the old items must go together with the old
    // tables.
    m_items.clear();
    m_motions.clear();
    m_tables.clear();
    for (const char* table : {"pictures", "captions", "fonts", "sounds", "animations", "particles"}) {
        std::vector<TableRow> rows;
        if (!readTable(m_settings.tableDir + "/" + table + ".txt", rows, error)) return false;
        m_tables[table] = std::move(rows);
    }
    // A font that is already open is kept when plan() runs again.
    if (!m_font.isOpen() && !m_font.open(m_settings.fontPath, error)) return false;
    // With sounds switched off the path stays empty, so m_soundsEnabled is false both for sounds
    // not wanted and for an encoder not found.
    m_lame = m_settings.sounds ? findExecutable(m_settings.lamePath) : std::string();
    m_soundsEnabled = !m_lame.empty();
    return planPictures(error) && planFonts(error) && planSounds(error) && planAnimations(error) &&
           planParticles(error) && planStories(error) && planTutorialScripts(error);
}

// Filled from the planned items, so it is empty until plan() has run. The names come in table
// order without repeats, because planPictures drops a name it has already seen.
std::vector<std::string> Pack::pictureNames() const {
    std::vector<std::string> names;
    for (const Item& item : m_items)
        if (item.kind == Item::Kind::Picture) names.push_back(item.name);
    return names;
}

namespace {

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The last run of digits of a file name's stem ("" when there is none): the
// id of the thing a picture shows.
std::string idOfName(const std::string& name) {
    std::string stem = stemOf(name);
    // Searches from the end, so the last number in the stem counts: "card_00120" gives "120",
    // while "00120_1" gives "1".
    std::size_t end = stem.find_last_of("0123456789");
    if (end == std::string::npos) return std::string();
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1]))) --begin;
    std::string digits = stem.substr(begin, end - begin + 1);
    // Leading zeros are removed so that a padded file number can match an id written without them;
    // a run of zeros alone becomes "0" and not an empty string, which would mean no id.
    std::size_t nonZero = digits.find_first_not_of('0');
    return nonZero == std::string::npos ? "0" : digits.substr(nonZero);
}

}  // namespace

// The tests run from specific to general and the first match wins, so their order is part of the
// result. A title picture called "light_btn", for example, is a Light because that test comes
// before the one for buttons.
PictureKind guessPictureKind(const std::string& name, int w, int h) {
    const std::string file = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    const std::string stem = stemOf(name);
    // The sheet of a unit has no underscore in its stem, as in "dlc/ss/00012/00012.png"; a picture
    // there with an underscore goes on to the later tests.
    if (contains(name, "dlc/ss/") && stem.find('_') == std::string::npos) return PictureKind::Sheet;
    // Must come before the background test: "popupbg" also contains "bg" and would become a
    // Background when at least 480 wide.
    if (contains(stem, "popupbg") || stem == "black" || stem == "mask" || stem == "black_box" || stem == "box_black")
        return PictureKind::Dim;
    if (contains(stem, "light") && contains(name, "bic/title/")) return PictureKind::Light;
    if (contains(stem, "_lbl")) return PictureKind::Label;
    if (contains(name, "dlc/chara/picture/") || contains(name, "dlc/unit/large/") || contains(name, "dlc/unit/small/") ||
        contains(name, "dlc/thumbnail/Card/") || contains(name, "dlc/thumbnail/Chara/") ||
        contains(name, "dlc/thumbnail/FrameCard/") || contains(name, "dlc/picturebook/0") ||
        contains(name, "battleContinue/robot") || contains(stem, "enemy_"))
        return PictureKind::Robot;
    if (contains(stem, "_btn") || contains(stem, "btn_") || contains(name, "/button/") || contains(stem, "_tab") ||
        contains(file, "button"))
        return PictureKind::Button;
    // The name alone is not enough; the shape must be a bar too. 300x40 passes, as 300 >= 120,
    // while 90x40 goes on to the later tests.
    if (contains(stem, "bar") && w >= 3 * h && h <= 60) return PictureKind::Bar;
    if ((w == 960 && h == 640) || (w >= 480 && (contains(stem, "bg") || contains(stem, "background"))))
        return PictureKind::Background;
    // The size test at the end also catches large pictures whose names say nothing. What is left
    // for Plain is in between, such as 150x150: too narrow for a Window and too large for an Icon.
    if (contains(stem, "window") || contains(stem, "plate") || contains(stem, "frame") || contains(stem, "cell") ||
        contains(stem, "ballon") || contains(stem, "balloon") || contains(stem, "serif") ||
        (contains(name, "/dialog/") && stem == "bg") || (w >= 200 && h >= 100))
        return PictureKind::Window;
    if (std::max(w, h) <= 128 || contains(name, "icon") || contains(name, "thumbnail")) return PictureKind::Icon;
    return PictureKind::Plain;
}

bool Pack::pictureStyle(const TableRow& row, const std::string& name, int w, int h, IdSource& ids, PictureStyle& out,
                        std::string* error) {
    const std::string where = "pictures.txt:" + std::to_string(row.line);
    // Starts from a fresh style, so nothing from an earlier picture remains in the caller's
    // object.
    out = PictureStyle();
    out.kind = guessPictureKind(name, w, h);
    // A kind given in the row replaces the guess. An unknown word stops planning, so a typing
    // error does not silently fall back to the guess.
    if (!row.key("kind").empty() && !pictureKindFromName(row.key("kind"), out.kind))
        return fail(error, where + ": unknown kind " + row.key("kind"));
    // The caption is chosen in order: captions.txt by the picture's exact name, then the title
    // looked up by id, then the row's own caption text. Each later source is tried only while the
    // caption is still empty.
    auto caption = m_captions.find(name);
    if (caption != m_captions.end()) out.caption = caption->second;
    const std::string id = idOfName(name);
    // title=@table.column and element=@table.column: values of the row whose
    // id is the picture's number; a thing missing from the table keeps the
    // plain look.
    auto lookup = [&](const char* key, std::string& value) {
        std::string ref = row.key(key);
        if (ref.empty() || id.empty()) return;
        if (ref[0] == '@') ref = ref.substr(1);
        // The message of a failed lookup is dropped on purpose, since a missing row is allowed;
        // the value then keeps what it held before.
        std::string ignored;
        ids.lookup(ref, id, value, &ignored);
    };
    if (out.caption.empty()) lookup("title", out.caption);
    if (out.caption.empty()) out.caption = row.key("caption");
    std::string element;
    const std::string elementKey = row.key("element");
    // Three forms are accepted. For a picture numbered 00012, element=id gives 12, element=3 gives
    // 3, and element=@table.column gives that column's value in row 12.
    if (elementKey == "id") element = id;  // the picture's number is the element
    else if (!elementKey.empty() && elementKey.find_first_not_of("0123456789") == std::string::npos)
        element = elementKey;  // element=N: the element itself
    else lookup("element", element);
    // With no element found, the default of PictureStyle stays in place.
    if (!element.empty()) out.element = std::atoi(element.c_str());
    return true;
}

bool Pack::planPictures(std::string* error) {
    IdSource ids(m_settings.dbPath);
    std::set<std::string> seen;
    // The captions must be complete before the picture rows are handled, because pictureStyle
    // looks them up while each item is created.
    m_captions.clear();
    for (const TableRow& row : m_tables["captions"]) {
        std::string caption;
        // Joins the words of the row with single spaces, without one in front of the first word.
        for (const std::string& a : row.args) caption += (caption.empty() ? "" : " ") + a;
        if (caption.empty()) return fail(error, "captions.txt:" + std::to_string(row.line) + ": no caption");
        // A later caption for the same picture replaces the earlier one, unlike the picture rows,
        // where the first row wins.
        m_captions[row.name] = caption;
    }
    for (const TableRow& row : m_tables["pictures"]) {
        if (row.args.size() < 2) return fail(error, "pictures.txt:" + std::to_string(row.line) + ": no size");
        int w = std::atoi(row.args[0].c_str()), h = std::atoi(row.args[1].c_str());
        // atoi gives 0 for text that is not a number, so such sizes are refused here along with
        // zero, negative and oversized ones.
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
            return fail(error, "pictures.txt:" + std::to_string(row.line) + ": bad size");
        std::vector<std::string> names;
        if (!expandRow(row, ids, names, error)) return false;
        for (const std::string& name : names) {
            // The first row naming a picture decides its size.
            if (!seen.insert(name).second) continue;
            Item item;
            item.kind = Item::Kind::Picture;
            item.name = name;
            item.width = w;
            item.height = h;
            // Points into m_tables, not to a copy, so the row must outlive the item.
            item.row = &row;
            if (!pictureStyle(row, name, w, h, ids, item.style, error)) return false;
            m_items.push_back(item);
        }
    }
    return true;
}

bool Pack::planFonts(std::string* error) {
    for (const TableRow& row : m_tables["fonts"]) {
        Item item;
        item.name = row.name;
        item.row = &row;
        // The length test keeps substr in range and also refuses a name that is nothing but an
        // extension.
        const std::string ext = row.name.size() > 4 ? row.name.substr(row.name.size() - 4) : "";
        if (ext == ".ttf") {
            item.kind = Item::Kind::FontCopy;
        } else if (ext == ".fnt") {
            item.kind = Item::Kind::BitmapFont;
        } else {
            return fail(error, "fonts.txt:" + std::to_string(row.line) + ": neither .ttf nor .fnt");
        }
        m_items.push_back(item);
    }
    return true;
}

bool Pack::planSounds(std::string* error) {
    // A missing encoder is not an error: the rest of the pack is still built. The warning appears
    // only when sounds were asked for, not when they were switched off.
    if (!m_soundsEnabled) {
        if (m_settings.sounds)
            std::fprintf(stderr, "content_gen: warning: no MP3 encoder (%s); sounds are left out\n",
                         m_settings.lamePath.c_str());
        return true;
    }
    IdSource ids(m_settings.dbPath);
    std::set<std::string> seen;  // the first row naming a sound decides it
    for (const TableRow& row : m_tables["sounds"]) {
        std::vector<std::string> values;
        // The text for fail() is put together from *error before fail() overwrites it, so the
        // cause is kept behind the table name and row number.
        if (!ids.values(row.key("ids"), values, error))
            return fail(error, "sounds.txt:" + std::to_string(row.line) + ": " + (error ? *error : ""));
        for (const std::string& v : values) {
            std::string name;
            if (!formatPattern(row.name, {v}, name))
                return fail(error, "sounds.txt:" + std::to_string(row.line) + ": value " + v + " does not fit");
            if (!seen.insert(name).second) continue;
            Item item;
            item.kind = Item::Kind::Sound;
            item.name = name;
            // The number selects the pitch in synthesise(), which is what makes sounds from one
            // row differ.
            item.unit = std::atoi(v.c_str());
            // For a sound, text holds the style; for a TextCopy item the same field holds the path
            // of the source file.
            item.text = row.key("style", "se");
            item.row = &row;
            m_items.push_back(item);
        }
    }
    return true;
}

// Effects become items as their rows are read. Units and motions are only collected and are
// combined after the loop, so a units row may stand before the motion rows it uses.
bool Pack::planAnimations(std::string* error) {
    IdSource ids(m_settings.dbPath);
    std::vector<std::string> units;
    std::set<std::string> effects;  // the first row naming an effect decides it
    for (const TableRow& row : m_tables["animations"]) {
        const std::string where = "animations.txt:" + std::to_string(row.line);
        if (row.name == "motion") {
            if (row.args.empty()) return fail(error, where + ": motion without a number");
            MotionSpec m;
            m.number = std::atoi(row.args[0].c_str());
            m.frames = row.integer("frames", 30);
            m.style = row.key("style", "stand");
            if (m.frames < 1 || m.frames > 600) return fail(error, where + ": bad frame count");
            if (!row.key("ids").empty()) {
                std::vector<std::string> v;
                if (!ids.values(row.key("ids"), v, error)) return fail(error, where + ": " + (error ? *error : ""));
                // An empty list means no restriction, so a motion without ids is made for every
                // unit.
                for (const std::string& id : v) m.only.push_back(std::atoi(id.c_str()));
            }
            m_motions.push_back(m);
        } else if (row.name == "units") {
            std::vector<std::string> v;
            if (!ids.values(row.key("ids"), v, error)) return fail(error, where + ": " + (error ? *error : ""));
            units.insert(units.end(), v.begin(), v.end());
        } else if (row.name == "effect") {
            if (row.args.empty()) return fail(error, where + ": effect without a name");
            // expandRow works on the row's name, which here is the word "effect", so a copy gets
            // the real pattern as its name. The item still points to the table's row, because this
            // copy ends with the loop pass.
            TableRow pattern = row;
            pattern.name = row.args[0];
            std::vector<std::string> names;
            if (!expandRow(pattern, ids, names, error)) return false;
            for (const std::string& name : names) {
                if (!effects.insert(name).second) continue;
                Item item;
                item.kind = Item::Kind::Effect;
                item.name = name;
                item.row = &row;
                m_items.push_back(item);
            }
        } else {
            return fail(error, where + ": unknown row " + row.name);
        }
    }
    // Compares as numbers, so 9 comes before 10. Repeated ids have to lie side by side for
    // std::unique to drop them.
    std::sort(units.begin(), units.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str()) < std::atoi(b.c_str());
    });
    units.erase(std::unique(units.begin(), units.end()), units.end());
    for (const std::string& u : units) {
        int id = std::atoi(u.c_str());
        // Keeps ids to five digits, which is the width of the names made below; text that is not a
        // number becomes 0 and is refused.
        if (id <= 0 || id > 99999) return fail(error, "animations.txt: bad unit id " + u);
        for (int form = 0; form < 2; ++form) {
            for (const MotionSpec& m : m_motions) {
                if (!m.only.empty() && std::find(m.only.begin(), m.only.end(), id) == m.only.end()) continue;
                char name[96];
                // Unit 12 in form 1 with motion 3 becomes "dlc/ss/00012/00012_1_003.ssba". These
                // items carry no row; buildUnitMotion finds the motion again by its number.
                std::snprintf(name, sizeof name, "dlc/ss/%05d/%05d_%d_%03d.ssba", id, id, form, m.number);
                Item item;
                item.kind = Item::Kind::UnitMotion;
                item.name = name;
                item.unit = id;
                item.form = form;
                item.motion = m.number;
                m_items.push_back(item);
            }
        }
    }
    return true;
}

// Takes over the names only. The keys of a row are checked later, in buildParticle.
bool Pack::planParticles(std::string* error) {
    for (const TableRow& row : m_tables["particles"]) {
        Item item;
        item.kind = Item::Kind::Particle;
        item.name = row.name;
        item.row = &row;
        m_items.push_back(item);
    }
    (void)error;
    return true;
}

bool Pack::planStories(std::string* error) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code makes a missing story folder act like an empty one, so a pack without stories
    // is valid.
    for (const auto& entry : fs::directory_iterator(m_settings.tableDir + "/story", ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting keeps the order of items the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        Item item;
        item.kind = Item::Kind::TextCopy;
        item.name = "dlc/story/" + name;
        item.text = m_settings.tableDir + "/story/" + name;
        m_items.push_back(item);
    }
    (void)error;
    return true;
}

// The tutorial's scripts: tutorial/<folder>/<word>.txt become
// bic/script/<folder>/<word>.txt.
bool Pack::planTutorialScripts(std::string* error) {
    for (const char* folder : {"tutorial_scenes", "passive_tips"}) {
        std::vector<std::string> names;
        std::error_code ec;
        const std::string dir = m_settings.tableDir + "/tutorial/" + folder;
        // As with the stories, a folder that does not exist adds no items and is not an error.
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".txt") names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            Item item;
            item.kind = Item::Kind::TextCopy;
            item.name = std::string("bic/script/") + folder + "/" + name;
            item.text = dir + "/" + name;
            m_items.push_back(item);
        }
    }
    (void)error;
    return true;
}

// ---- building ----

bool Pack::build(const Item& item, std::vector<Output>& out, std::string* error) {
    // Needs a successful plan() before it. The vector is emptied first, so run() can reuse one for
    // all items; after a failure it may hold part of an item's outputs and should not be used.
    out.clear();
    switch (item.kind) {
        case Item::Kind::Picture:
            out.push_back(
                {packPath(item.name), encodePng(stylePicture(m_font, item.name, item.width, item.height, item.style))});
            // encodePng reports failure through an empty result, so the bytes are checked before
            // success is returned.
            return !out.back().bytes.empty() || fail(error, "cannot encode " + item.name);
        case Item::Kind::FontCopy:
            // The font file is read on first use and kept, so several copies under different names
            // cost one read.
            if (m_fontBytes.empty() && !readBytes(m_settings.fontPath, m_fontBytes))
                return fail(error, "cannot read " + m_settings.fontPath);
            out.push_back({packPath(item.name), m_fontBytes});
            return true;
        case Item::Kind::BitmapFont:
            return buildBitmapFont(item, out, error);
        case Item::Kind::Sound:
            return buildSound(item, out, error);
        case Item::Kind::UnitMotion:
            return buildUnitMotion(item, out, error);
        case Item::Kind::Effect:
            return buildEffect(item, out, error);
        case Item::Kind::Particle:
            return buildParticle(item, out, error);
        case Item::Kind::TextCopy: {
            std::vector<uint8_t> bytes;
            if (!readBytes(item.text, bytes)) return fail(error, "cannot read " + item.text);
            out.push_back({packPath(item.name), bytes});
            return true;
        }
    }
    return fail(error, "unknown item");
}

bool Pack::glyphSet(const TableRow& row, std::vector<uint32_t>& out, std::string* error) {
    // A set, because the sources overlap: "kana" and "jis-symbols" share characters. It also
    // yields the code points in ascending order, which makes the font's layout repeatable.
    std::set<uint32_t> set;
    std::stringstream sets(row.key("sets"));
    std::string name;
    while (std::getline(sets, name, ',')) {
        if (name.empty()) continue;
        if (name == "ascii") {
            for (uint32_t c = 0x20; c < 0x7F; ++c) set.insert(c);
        } else if (name == "kana") {
            // Hiragana, then katakana up to the long vowel mark, then the ideographic space and
            // the first punctuation marks after it.
            for (uint32_t c = 0x3041; c <= 0x3096; ++c) set.insert(c);
            for (uint32_t c = 0x30A1; c <= 0x30FC; ++c) set.insert(c);
            for (uint32_t c = 0x3000; c <= 0x3003; ++c) set.insert(c);
        } else if (name == "jis-symbols") {  // rows 1 to 8: punctuation, full-width letters, kana, Greek, Cyrillic
            for (uint32_t c : jisRows(1, 8)) set.insert(c);
        } else if (name == "jis-kanji1") {  // rows 16 to 47: the first level of kanji
            for (uint32_t c : jisRows(16, 47)) set.insert(c);
        } else {
            return fail(error, "fonts.txt:" + std::to_string(row.line) + ": unknown glyph set " + name);
        }
    }
    // Characters listed directly in the row are added to those of the named sets, and the database
    // texts below add theirs, so a row can use all three.
    for (uint32_t c : decodeUtf8(row.key("chars"))) set.insert(c);
    if (!row.key("db").empty()) {
        IdSource ids(m_settings.dbPath);
        std::stringstream cols(row.key("db"));
        std::string col;
        while (std::getline(cols, col, ',')) {
            std::vector<std::string> texts;
            if (!ids.texts(col, texts, error)) return false;
            // Only printable characters are collected: line breaks and other control characters in
            // a text would otherwise ask for glyphs.
            for (const std::string& t : texts)
                for (uint32_t c : decodeUtf8(t))
                    if (c >= 0x20 && c != 0x7F) set.insert(c);
        }
    }
    out.clear();
    // Characters the font cannot draw are left out without an error. The space is kept in any
    // case, because buildBitmapFont can give it a width by itself.
    for (uint32_t c : set)
        if (c == 0x20 || m_font.hasGlyph(c)) out.push_back(c);
    if (out.empty()) return fail(error, "fonts.txt:" + std::to_string(row.line) + ": empty glyph set");
    return true;
}

// Renders the glyphs, packs them in rows from left to right onto one or more pages, draws the
// pages and then writes the .fnt text that describes them. The packing is finished before any
// drawing, because the common page height is known only then.
bool Pack::buildBitmapFont(const Item& item, std::vector<Output>& out, std::string* error) {
    const TableRow& row = *item.row;
    std::vector<uint32_t> glyphs;
    if (!glyphSet(row, glyphs, error)) return false;
    // Sizes outside the range are pulled to its nearest end and not reported; shadow and page
    // width below are treated the same way.
    const int size = std::max(4, std::min(256, row.integer("size", 32)));
    const int shadow = std::max(0, std::min(8, row.integer("shadow", 0)));
    const int pageWidth = std::max(64, std::min(4096, row.integer("page", 1024)));
    const Rgba colour = parseColour(row.key("colour", "ffffff"), Rgba{255, 255, 255, 255});
    const int pad = 2;
    // m_font is shared with the picture drawing, so the size is set here before the metrics and
    // glyphs are taken.
    m_font.setPixelSize(size);
    const int ascender = m_font.ascender();
    const int lineHeight = std::max(1, m_font.lineHeight());

    struct Placed {
        uint32_t id;
        Font::Glyph glyph;
        int page, x, y;
    };
    std::vector<Placed> placed;
    int page = 0, x = pad, y = pad, rowHeight = 0;
    std::vector<int> pageHeights(1, 0);
    for (uint32_t cp : glyphs) {
        Placed p{cp, {}, 0, 0, 0};
        // A glyph that cannot be rendered is dropped, except the space, which needs no pixels but
        // must still move the pen.
        if (!m_font.renderGlyph(cp, p.glyph) && cp != 0x20) continue;
        // A space without an advance of its own gets a third of the font size: 10 pixels at size
        // 32.
        if (cp == 0x20 && p.glyph.advance == 0) p.glyph.advance = size / 3;
        // The shadow falls to the right and below, so each cell grows by its offset in both
        // directions.
        const int w = p.glyph.width + shadow, h = p.glyph.height + shadow;
        // Starts a new row when the glyph and its gap no longer fit. With a page of 1024 and cells
        // 32 wide, each step is 34, so 30 cells fit: the last starts at 988 and ends with its gap
        // at 1022.
        if (x + w + pad > pageWidth) {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        // The page width also limits the height, so pages are at most square. The glyph that did
        // not fit becomes the first one on the next page.
        if (y + h + pad > pageWidth) {
            ++page;
            pageHeights.push_back(0);
            x = pad;
            y = pad;
            rowHeight = 0;
        }
        p.page = page;
        p.x = x;
        p.y = y;
        x += w + pad;
        rowHeight = std::max(rowHeight, h);
        pageHeights[page] = std::max(pageHeights[page], y + h + pad);
        placed.push_back(std::move(p));
    }
    int pageHeight = 4;
    // All pages share the tallest page's height, since the .fnt header has a single scaleH for
    // them. It is rounded up to a multiple of 4: 37 becomes 40.
    for (int hgt : pageHeights) pageHeight = std::max(pageHeight, (hgt + 3) / 4 * 4);

    const std::string folder = folderOf(item.name), stem = stemOf(item.name);
    std::vector<Canvas> pages(pageHeights.size(), Canvas(pageWidth, pageHeight));
    for (const Placed& p : placed) {
        Canvas& c = pages[static_cast<std::size_t>(p.page)];
        const Font::Glyph& g = p.glyph;
        // The shadow goes down in a pass of its own before the glyph; in one pass, shadow pixels
        // would darken parts of the letter already drawn.
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                int cov = g.coverage[static_cast<std::size_t>(gy) * g.width + gx];
                if (shadow) c.blend(p.x + gx + shadow, p.y + gy + shadow, Rgba{0, 0, 0, 200}, cov);
            }
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                c.blend(p.x + gx, p.y + gy, colour, g.coverage[static_cast<std::size_t>(gy) * g.width + gx]);
    }

    std::ostringstream fnt;
    fnt << "info face=\"IPAGothic\" size=" << size
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << pad << ","
        << pad << "\n";
    fnt << "common lineHeight=" << lineHeight << " base=" << ascender << " scaleW=" << pageWidth
        << " scaleH=" << pageHeight << " pages=" << pages.size() << " packed=0\n";
    // These names must match the page files added at the end, which lie in the same folder as the
    // .fnt file.
    for (std::size_t i = 0; i < pages.size(); ++i)
        fnt << "page id=" << i << " file=\"" << stem << "_" << i << ".png\"\n";
    // Counts the glyphs that were placed, which can be fewer than glyphSet returned.
    fnt << "chars count=" << placed.size() << "\n";
    for (const Placed& p : placed) {
        // A blank glyph keeps a width and height of 0, without the shadow. The yoffset runs from
        // the top of the line down to the glyph: with an ascender of 28 and a glyph top of 24 it
        // is 4.
        fnt << "char id=" << p.id << " x=" << p.x << " y=" << p.y << " width=" << p.glyph.width + (p.glyph.width ? shadow : 0)
            << " height=" << p.glyph.height + (p.glyph.height ? shadow : 0) << " xoffset=" << p.glyph.left
            << " yoffset=" << ascender - p.glyph.top << " xadvance=" << p.glyph.advance + shadow << " page=" << p.page
            << " chnl=15\n";
    }
    out.push_back({packPath(item.name), bytesOf(fnt.str())});
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::vector<uint8_t> png = encodePng(pages[i]);
        if (png.empty()) return fail(error, "cannot encode a page of " + item.name);
        out.push_back({packPath(folder + stem + "_" + std::to_string(i) + ".png"), std::move(png)});
    }
    return true;
}

// Synthesises the samples, writes them to a temporary WAV file, lets the encoder turn that into a
// temporary MP3 file and reads the result back. Both files are unlinked whether or not the
// encoding worked.
bool Pack::buildSound(const Item& item, std::vector<Output>& out, std::string* error) {
    if (!m_soundsEnabled) return fail(error, "no MP3 encoder");
    const TableRow& row = *item.row;
    const int rate = 22050;
    const double seconds = std::max(0.05, std::min(30.0, row.number("seconds", 0.25)));
    std::vector<int16_t> pcm = synthesise(item.unit, seconds, item.text, rate);
    std::string wav = tempPath(".wav"), mp3 = tempPath(".mp3");
    if (wav.empty() || mp3.empty()) return fail(error, "cannot make temporary files");
    bool ok = false;
    {
        // A mono 16-bit WAV file (little-endian throughout).
        std::string data;
        auto u16 = [&](uint32_t v) { data += static_cast<char>(v & 0xFF); data += static_cast<char>((v >> 8) & 0xFF); };
        // Writes the low half first, which makes the 32-bit values little-endian as well.
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
        const auto bytes = static_cast<uint32_t>(pcm.size() * 2);
        data += "RIFF";
        // The RIFF size counts everything after itself: 36 bytes of remaining header plus the
        // samples. For 5512 samples that is 36 + 11024 = 11060.
        u32(36 + bytes);
        data += "WAVEfmt ";
        // The format block is 16 bytes long: PCM, one channel, the sample rate, the bytes per
        // second, 2 bytes per sample frame and 16 bits per sample. The two values after the rate
        // must change along with the channel count or the sample width.
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        data += "data";
        u32(bytes);
        for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
        // The stream lives in this inner block so that it is closed, and its data handed over,
        // before the encoder opens the file.
        std::ofstream f(wav, std::ios::binary | std::ios::trunc);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        ok = static_cast<bool>(f);
    }
    std::vector<uint8_t> bytes;
    // Encodes as mono at 48 kbit/s. An encoder that reports success but leaves an empty file is
    // still treated as a failure.
    if (ok)
        ok = runProgram({m_lame, "--quiet", "-m", "m", "-b", "48", "--noreplaygain", wav, mp3}, error) &&
             readBytes(mp3, bytes) && !bytes.empty();
    ::unlink(wav.c_str());
    ::unlink(mp3.c_str());
    if (!ok) return fail(error, "cannot encode " + item.name + (error && !error->empty() ? ": " + *error : ""));
    out.push_back({packPath(item.name), std::move(bytes)});
    return true;
}

// Builds one motion of one form of a unit from three parts cut out of its sheet. Each frame starts
// from the same rest pose, and the motion's style then changes some values of it.
bool Pack::buildUnitMotion(const Item& item, std::vector<Output>& out, std::string* error) {
    const MotionSpec* motionRow = nullptr;
    // The search runs to the end, so with a repeated number the last motion row counts.
    for (const MotionSpec& m : m_motions)
        if (m.number == item.motion) motionRow = &m;
    if (!motionRow) return fail(error, "no motion " + std::to_string(item.motion));

    char stem[16];
    std::snprintf(stem, sizeof stem, "%05d", item.unit);
    ssba_writer::Animation a;
    a.headerFlags = 0x8;  // parent transforms: the arm and the effect point follow the body
    a.fps = 30;
    a.images = {std::string(stem) + ".png"};  // the unit's sheet beside the motion files (256 x 256)
    // The second value is the index of the parent part, -1 for none, so the order here matters:
    // the body must stay at index 0 for the arm and "ep_01" to follow it.
    a.parts = {{"body", -1, 0, false, 0}, {"arm", 0, 0, false, 0}, {"ep_01", 0, 0, true, 0}};

    // File form 0 is the vehicle (flat and long), form 1 the robot.
    const bool vehicle = item.form == 0;
    const double bodySx = vehicle ? 1.15 : 1.0, bodySy = vehicle ? 0.6 : 1.0;
    const std::string& style = motionRow->style;
    const int n = motionRow->frames;
    for (int f = 0; f < n; ++f) {
        // Reaches exactly 1 on the last frame, for motions that play from start to end. A single
        // frame uses 0, which avoids a division by zero.
        const double t = n > 1 ? static_cast<double>(f) / (n - 1) : 0.0;  // 0 .. 1 over the motion
        // Stops one step short of a full turn, at 29/30 for 30 frames, so a looped motion runs on
        // into its first frame without showing the same pose twice.
        const double cyc = 2.0 * kPi * static_cast<double>(f) / n;          // one cycle over the motion
        // Anchored at the middle of its bottom edge: the unit stands on its position.
        ssba_writer::Record body = partRecord(0, 0, 0, 256, 192, 128, 0);
        // The three regions share the 256 x 256 sheet without overlapping: the body takes the
        // upper 192 rows, the arm the lower left 128 x 64, and the effect point a small square to
        // its right.
        ssba_writer::Record arm = partRecord(1, 0, 192, 128, 64, 16, 32);
        ssba_writer::Record ep = partRecord(2, 128, 192, 16, 16, 8, 8);
        body.scaleX = static_cast<float>(bodySx);
        body.scaleY = static_cast<float>(bodySy);
        // Positions of the arm and the effect point are relative to the body, and negative y is
        // up.
        arm.posX = 40;
        arm.posY = -120;
        ep.posX = 110;
        ep.posY = -110;
        double armRot = 0, bodyRot = 0;
        // A style that matches none of these branches leaves the rest pose in all frames.
        if (style == "stand") {
            body.posY = -roundi(2.0 * std::sin(cyc));
        } else if (style == "move") {
            body.posX = roundi(3.0 * std::sin(cyc));
            // The absolute value turns the wave into hops: two periods per cycle give four upward
            // bounces, and the unit does not sink below its position.
            body.posY = -roundi(std::fabs(4.0 * std::sin(2.0 * cyc)));
        } else if (style == "attack" || style == "critical") {
            double amp = style == "critical" ? 110.0 : 70.0;
            // sin(pi * t) goes from 0 to 1 and back to 0, so the arm swings out to the full angle
            // at mid-motion and is back at rest at the end.
            armRot = -amp * std::sin(kPi * t);
            // Colours the body in the middle of the blow only. With 30 frames these are frames 9
            // to 20.
            if (style == "critical" && std::fabs(t - 0.5) < 0.2) {
                body.flags |= 0x4000;
                body.colorBlendFunc = 2;
                body.colorAll = 0x80FFFF40u;
            }
        } else if (style == "pierce") {
            // The arm and the effect point move by the same amount, so the distance between them
            // stays the same during the thrust.
            arm.posX = 40 + roundi(50.0 * std::sin(kPi * t));
            ep.posX = 110 + roundi(50.0 * std::sin(kPi * t));
        } else if (style == "hit_small" || style == "hit_big") {
            double amp = style == "hit_big" ? 8.0 : 4.0;
            // Three swings that die away, since the factor 1 - t brings them to nothing at the
            // end. The opacity dips to 175 halfway and returns to 255.
            body.posX = -roundi(amp * std::sin(6.0 * kPi * t) * (1.0 - t));
            body.opacity = 255 - roundi(80.0 * std::sin(kPi * t));
            if (style == "hit_big") bodyRot = 6.0 * std::sin(kPi * t);
        } else if (style == "knockback") {
            body.posX = -roundi(30.0 * std::sin(kPi * t));
            bodyRot = 10.0 * std::sin(kPi * t);
        } else if (style == "transform") {
            // The body narrows towards the middle and widens again, as if turning round. The lower
            // limit of 0.05 keeps the width from reaching zero.
            body.scaleX = static_cast<float>(bodySx * std::max(0.05, std::fabs(std::cos(kPi * t))));
            body.flags |= 0x4000;
            body.colorBlendFunc = 2;
            // The top byte rises from 0 to 160 at the middle and falls back to 0, while the lower
            // 24 bits stay full.
            body.colorAll = (static_cast<uint32_t>(roundi(160.0 * std::sin(kPi * t))) << 24) | 0xFFFFFFu;
        } else if (style == "death") {
            body.opacity = 255 - roundi(255.0 * t);
            arm.opacity = body.opacity;
            bodyRot = 30.0 * t;
        } else if (style == "retreat") {
            body.flags |= 0x1;
            arm.flags |= 0x1;
            body.posX = -roundi(3.0 * std::sin(cyc));
            body.posY = -roundi(std::fabs(3.0 * std::sin(2.0 * cyc)));
        }
        body.rotation = static_cast<float>(bodyRot);
        arm.rotation = static_cast<float>(armRot);
        ssba_writer::Frame frame;
        // One record for each part, in the order of a.parts and of the part index given to
        // partRecord.
        frame.records = {body, arm, ep};
        a.frames.push_back(frame);
    }
    out.push_back({packPath(item.name), ssba_writer::write(a)});
    return true;
}

bool Pack::buildEffect(const Item& item, std::vector<Output>& out, std::string* error) {
    const TableRow& row = *item.row;
    const int n = std::max(1, std::min(600, row.integer("frames", 30)));
    const int size = std::max(8, std::min(1024, row.integer("size", 128)));
    const std::string folder = folderOf(item.name), stem = stemOf(item.name);

    // The pictures: one of the effect's own name, or the list of the row
    // ("name.png:WxH,..."), for animations whose pictures the game replaces
    // at run time by name.
    struct Picture {
        std::string name;
        int w, h;
    };
    std::vector<Picture> pictures;
    std::stringstream list(row.key("images"));
    std::string entry;
    while (std::getline(list, entry, ',')) {
        if (entry.empty()) continue;
        // An entry without a size gets the row's square size; "logo.png:300x120" sets its own.
        Picture p{entry, size, size};
        std::size_t colon = entry.find(':');
        if (colon != std::string::npos) {
            p.name = entry.substr(0, colon);
            if (std::sscanf(entry.c_str() + colon + 1, "%dx%d", &p.w, &p.h) != 2 || p.w <= 0 || p.h <= 0 ||
                p.w > 4096 || p.h > 4096)
                return fail(error, "animations.txt:" + std::to_string(row.line) + ": bad picture size in " + entry);
        }
        // Pictures are placed in the effect's own folder, so a name must be a bare file name that
        // cannot lead elsewhere.
        if (p.name.empty() || p.name.find('/') != std::string::npos || p.name.find("..") != std::string::npos)
            return fail(error, "animations.txt:" + std::to_string(row.line) + ": bad picture name " + entry);
        pictures.push_back(p);
    }
    if (pictures.empty()) pictures.push_back({stem + ".png", size, size});

    ssba_writer::Animation a;
    // Without the flag that buildUnitMotion sets, parts do not take over their parent's transform,
    // so each record below carries its complete scale and position.
    a.headerFlags = 0;
    a.fps = 30;
    for (const Picture& p : pictures) a.images.push_back(p.name);
    const std::string style = row.key("style");
    const bool still = style == "still";
    // Needs exactly two pictures. With another number the title styles fall through to the
    // branches below: one picture becomes a burst, three or more a cut-in.
    if ((style == "title-entry" || style == "title-wait") && pictures.size() == 2) {
        // The title's own animations, which the title shows at a scale of
        // 0.52 on the screen's middle: the first picture fills the display
        // (drawn at 1 / 0.52), the second (the logo) sits in the upper part;
        // entering, both fade in and the logo comes down; waiting, the logo
        // breathes.
        const double fill = 1.0 / 0.52;
        a.parts = {{"background", -1, 0, false, 0}, {"logo", 0, 1, false, 0}};
        const Picture& bg = pictures[0];
        const Picture& logo = pictures[1];
        for (int f = 0; f < n; ++f) {
            const double t = n > 1 ? static_cast<double>(f) / (n - 1) : 0.0;
            ssba_writer::Record back = partRecord(0, 0, 0, bg.w, bg.h, bg.w / 2, bg.h / 2);
            back.scaleX = back.scaleY = static_cast<float>(fill);
            ssba_writer::Record mark = partRecord(1, 0, 0, logo.w, logo.h, logo.w / 2, logo.h / 2);
            // Offsets are enlarged by the same factor as the pictures: 150 display pixels become
            // 288 units upwards.
            mark.posY = -roundi(150.0 * fill);
            mark.scaleX = mark.scaleY = static_cast<float>(fill * 0.9);
            if (style == "title-entry") {
                // The logo needs the first half of the animation to fade in and settle, the
                // background only the first third. At the start the logo sits a further 115 units
                // higher.
                const double in = std::min(1.0, t * 2.0);
                back.opacity = roundi(255.0 * std::min(1.0, t * 3.0));
                mark.opacity = roundi(255.0 * in);
                mark.posY -= roundi(60.0 * (1.0 - in) * fill);
            } else {
                // One whole sine wave, so the scale is the same on the first and last frames and
                // the loop has no jump.
                const double breath = 1.0 + 0.03 * std::sin(2.0 * kPi * t);
                mark.scaleX = mark.scaleY = static_cast<float>(fill * 0.9 * breath);
            }
            ssba_writer::Frame frame;
            frame.records = {back, mark};
            a.frames.push_back(frame);
        }
    } else if (style == "still" && pictures.size() == 1) {
        // A picture standing in its place, breathing a little: a looping scene part (a base, a facility).
        a.parts = {{"root", -1, 0, false, 0}};
        const Picture& p = pictures[0];
        for (int f = 0; f < n; ++f) {
            const double t = n > 1 ? static_cast<double>(f) / (n - 1) : 0.0;
            ssba_writer::Record root = partRecord(0, 0, 0, p.w, p.h, p.w / 2, p.h / 2);
            // Sizes are display pixels of the 1280-wide screen; the game shows effects at 0.52.
            root.scaleX = root.scaleY = static_cast<float>(1.0 / 0.52);
            // The opacity dips from 255 to 231 halfway and comes back, which lets the loop close
            // smoothly.
            root.opacity = 255 - roundi(24.0 * std::sin(kPi * t));
            ssba_writer::Frame frame;
            frame.records = {root};
            a.frames.push_back(frame);
        }
    } else if (pictures.size() == 1) {
        // A burst: the picture growing, turning and fading out, with an
        // additive flash. Effects played once stay on their last frame, so it
        // shows nothing.
        a.parts = {{"root", -1, 0, false, 0}, {"flash", 0, 0, false, 2}};
        for (int f = 0; f < n; ++f) {
            const double t = n > 1 ? static_cast<double>(f) / (n - 1) : 0.0;
            ssba_writer::Record root = partRecord(0, 0, 0, size, size, size / 2, size / 2);
            root.scaleX = root.scaleY = static_cast<float>(0.6 + 0.6 * t);
            root.rotation = static_cast<float>(90.0 * t);
            // The square holds the picture visible for longer: halfway through the opacity is
            // still 191, and it reaches 0 on the last frame.
            root.opacity = 255 - roundi(255.0 * t * t);
            // The flash draws the same picture as the root. It starts larger, at 1.3, and shrinks
            // to 0.8 while its opacity falls from 160 to 0.
            ssba_writer::Record flash = partRecord(1, 0, 0, size, size, size / 2, size / 2);
            flash.scaleX = flash.scaleY = static_cast<float>(1.3 - 0.5 * t);
            flash.opacity = roundi(160.0 * (1.0 - t));
            ssba_writer::Frame frame;
            frame.records = {root, flash};
            a.frames.push_back(frame);
        }
    } else {
        // A cut-in: the first picture as the background, the others in a
        // column, sliding in from the left during the first third.
        const int count = static_cast<int>(pictures.size());
        // Part i shows picture i. The first is the root and the others hang from it under the
        // stems of their file names, so those stems become the part names in the animation.
        for (int i = 0; i < count; ++i)
            a.parts.push_back({i == 0 ? std::string("root") : stemOf(pictures[static_cast<std::size_t>(i)].name),
                               i == 0 ? -1 : 0, i, false, 0});
        // Height of the column shared by all pictures but the first. With four pictures a slot is
        // 160, and their centres lie at -160, 0 and 160.
        const double slot = 480.0 / std::max(1, count - 1);
        for (int f = 0; f < n; ++f) {
            const double t = n > 1 ? static_cast<double>(f) / (n - 1) : 0.0;
            const double in = std::min(1.0, t * 3.0);
            ssba_writer::Frame frame;
            for (int i = 0; i < count; ++i) {
                const Picture& p = pictures[static_cast<std::size_t>(i)];
                ssba_writer::Record r = partRecord(i, 0, 0, p.w, p.h, p.w / 2, p.h / 2);
                if (i > 0) {
                    // Shrinks a picture to 600 wide and one slot high but does not enlarge it:
                    // 300x320 in a slot of 160 is drawn at 0.5.
                    const double fit = std::min({1.0, 600.0 / p.w, slot / p.h});
                    r.scaleX = r.scaleY = static_cast<float>(fit);
                    r.posX = roundi(-700.0 * (1.0 - in));
                    r.posY = roundi(-240.0 + slot * (i - 0.5));
                }
                // Fades everything out over the last 15 percent: at t = 0.94 the opacity is 102,
                // and at the end it is 0.
                r.opacity = t > 0.85 ? roundi(255.0 * (1.0 - t) / 0.15) : 255;
                frame.records.push_back(r);
            }
            a.frames.push_back(frame);
        }
    }
    out.push_back({packPath(item.name), ssba_writer::write(a)});
    for (const Picture& p : pictures) {
        // Drawn as the picture table would draw it, so a picture named in both agrees.
        const std::string full = folder + p.name;
        // Pictures of effects glow unless the picture table says otherwise.
        PictureStyle style;
        style.kind = guessPictureKind(full, p.w, p.h);
        if (!still && (style.kind == PictureKind::Window || style.kind == PictureKind::Plain ||
                       style.kind == PictureKind::Icon))
            style.kind = pictures.size() == 1 ? PictureKind::Light : style.kind;
        // A picture that is also in the picture table takes over its planned style, caption
        // included. Otherwise the two versions could differ, and run() would stop on the conflict.
        for (const Item& planned : m_items)
            if (planned.kind == Item::Kind::Picture && planned.name == full) style = planned.style;
        std::vector<uint8_t> png = encodePng(stylePicture(m_font, full, p.w, p.h, style));
        if (png.empty()) return fail(error, "cannot encode the picture of " + item.name);
        out.push_back({packPath(folder + p.name), std::move(png)});
    }
    return true;
}

bool Pack::buildParticle(const Item& item, std::vector<Output>& out, std::string* error) {
    const TableRow& row = *item.row;
    // A gentle upward puff; every key can be changed by the table row.
    std::map<std::string, std::string> keys = {
        {"angle", "90"},
        {"angleVariance", "30"},
        {"blendFuncDestination", "771"},
        {"blendFuncSource", "1"},
        {"duration", "0.5"},
        {"emitterType", "0"},
        {"finishColorAlpha", "0"},
        {"finishColorBlue", "1"},
        {"finishColorGreen", "1"},
        {"finishColorRed", "1"},
        {"finishColorVarianceAlpha", "0"},
        {"finishColorVarianceBlue", "0"},
        {"finishColorVarianceGreen", "0"},
        {"finishColorVarianceRed", "0"},
        {"finishParticleSize", "8"},
        {"finishParticleSizeVariance", "0"},
        {"gravityx", "0"},
        {"gravityy", "0"},
        {"maxParticles", "30"},
        {"particleLifespan", "0.8"},
        {"particleLifespanVariance", "0.2"},
        {"radialAccelVariance", "0"},
        {"radialAcceleration", "0"},
        {"rotationEnd", "0"},
        {"rotationEndVariance", "0"},
        {"rotationStart", "0"},
        {"rotationStartVariance", "0"},
        {"sourcePositionVariancex", "10"},
        {"sourcePositionVariancey", "4"},
        {"speed", "60"},
        {"speedVariance", "20"},
        {"startColorAlpha", "1"},
        {"startColorBlue", "1"},
        {"startColorGreen", "1"},
        {"startColorRed", "1"},
        {"startColorVarianceAlpha", "0"},
        {"startColorVarianceBlue", "0"},
        {"startColorVarianceGreen", "0"},
        {"startColorVarianceRed", "0"},
        {"startParticleSize", "24"},
        {"startParticleSizeVariance", "6"},
        {"tangentialAccelVariance", "0"},
        {"tangentialAcceleration", "0"},
    };
    // Only keys from the list above are accepted, so a misspelt one is reported instead of being
    // ignored.
    for (const auto& kv : row.keys) {
        if (keys.find(kv.first) == keys.end())
            return fail(error, "particles.txt:" + std::to_string(row.line) + ": unknown key " + kv.first);
        char* end = nullptr;
        // The whole value must be a number: "12" passes, "12px" does not. The text itself is
        // stored, so it reaches the output exactly as the table has it.
        std::strtod(kv.second.c_str(), &end);
        if (kv.second.empty() || *end != '\0')
            return fail(error, "particles.txt:" + std::to_string(row.line) + ": " + kv.first + " is not a number");
        keys[kv.first] = kv.second;
    }
    const std::string folder = folderOf(item.name), stem = stemOf(item.name);
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n";
    // The map is sorted by key, so the text comes out the same on each run and unchanged files are
    // recognised.
    for (const auto& kv : keys) x << "\t<key>" << kv.first << "</key>\n\t<real>" << kv.second << "</real>\n";
    x << "\t<key>textureFileName</key>\n\t<string>" << stem << ".png</string>\n</dict>\n</plist>\n";
    out.push_back({packPath(item.name), bytesOf(x.str())});

    // A soft white dot; the description's colours tint it.
    const int size = 32;
    Canvas dot(size, size);
    for (int y = 0; y < size; ++y)
        for (int xx = 0; xx < size; ++xx) {
            // Distance of the pixel's centre from the middle, scaled so that the edge of the dot
            // lies at 1. Across 32 pixels it runs from about -0.97 to 0.97.
            double dx = (xx + 0.5 - size / 2.0) / (size / 2.0), dy = (y + 0.5 - size / 2.0) / (size / 2.0);
            double d = std::sqrt(dx * dx + dy * dy);
            // The squared falloff makes the rim soft: halfway out the alpha is 64, and from the
            // radius outwards, as in the corners, it is 0.
            int alpha = d >= 1.0 ? 0 : roundi(255.0 * (1.0 - d) * (1.0 - d));
            dot.fillRect(xx, y, 1, 1, Rgba{255, 255, 255, static_cast<uint8_t>(alpha)});
        }
    std::vector<uint8_t> png = encodePng(dot);
    if (png.empty()) return fail(error, "cannot encode the texture of " + item.name);
    out.push_back({packPath(folder + stem + ".png"), std::move(png)});
    return true;
}

// ---- writing ----

bool Pack::writeIfChanged(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Returns true only when a file was written. False means either unchanged or failed, and the
    // message alone tells the two apart, so the caller must pass in an empty string.
    std::vector<uint8_t> old;
    std::error_code ec;
    // The sizes are compared first, so the old file is read only when it could be equal. Leaving
    // an equal file alone also keeps its modification time.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == bytes.size() && readBytes(path, old) &&
        old == bytes)
        return false;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The new bytes go to a file beside the target, and the rename then swaps it in. A failed
    // write therefore leaves the old file as it was.
    std::string tmp = path + ".tmp";
    {
        // The block closes the stream before the rename, so the data has been handed over by then.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!bytes.empty()) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec && error) *error = "cannot write " + path;
    return !ec;
}

// Plans, then builds and writes item by item. The first error ends the run; files written up to
// then stay, and both the clean-up and the index are skipped.
bool Pack::run(std::string* error) {
    if (!plan(error)) return false;
    std::map<std::string, std::vector<uint8_t>> written;  // path -> bytes, to catch rows that disagree
    int changed = 0;
    std::vector<Output> outputs;
    for (const Item& item : m_items) {
        if (!build(item, outputs, error)) return false;
        for (const Output& o : outputs) {
            auto made = written.find(o.path);
            if (made != written.end()) {
                // Two rows may name one file only when they agree on it.
                if (made->second != o.bytes) return fail(error, o.path + " is made twice with different contents");
                // The same bytes are already in place from an earlier item, so nothing is written
                // or counted again.
                continue;
            }
            written.emplace(o.path, o.bytes);
            // A fresh string for each file, because writeIfChanged reports a failure only through
            // it.
            std::string why;
            if (writeIfChanged(m_settings.outDir + "/" + o.path, o.bytes, &why)) ++changed;
            else if (!why.empty()) return fail(error, why);
        }
    }
    // Files of the previous run that no table names any more.
    int removed = 0;
    // Without an index path nothing is removed, since there is no record of what an earlier run
    // made.
    if (!m_settings.indexPath.empty()) {
        std::ifstream old(m_settings.indexPath);
        std::string line;
        while (std::getline(old, line)) {
            // Keeps whatever this run produced and skips lines with "..", which could point
            // outside the output folder. Anything else in the old index goes, including earlier
            // sounds when this run has no encoder.
            if (line.empty() || written.count(line) || line.find("..") != std::string::npos) continue;
            std::error_code ec;
            if (fs::remove(m_settings.outDir + "/" + line, ec)) ++removed;
        }
        // Closed before the index is replaced under the same path.
        old.close();
        std::string index;
        // One path per line in sorted order, so an unchanged set of files leaves the index file
        // untouched too.
        for (const auto& p : written) index += p.first + "\n";
        std::string why;
        writeIfChanged(m_settings.indexPath, bytesOf(index), &why);
        if (!why.empty()) return fail(error, why);
    }
    std::printf("content_gen: %zu files (%d written, %d removed)%s\n", written.size(), changed, removed,
                m_soundsEnabled ? "" : ", no sounds");
    return true;
}

}  // namespace content_gen
