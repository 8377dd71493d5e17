// The placeholder content pack: pictures with their names written on them,
// fonts, bitmap fonts, short sounds, unit motions and effects as ".ssba"
// animations, and particle descriptions, all made from the tables in this
// folder and the ids of the master database.
//
// Every file is a pure function of the tables, the master database, the font
// and the encoder, so two runs give the same bytes. Files whose bytes did not
// change are not rewritten; files of an earlier run that the tables no longer
// name are removed (the index of the run lists what was written).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ContentTable.h"
#include "Raster.h"

namespace content_gen {

struct Settings {
    std::string tableDir;   // folder of the tables (pictures.txt, fonts.txt, ...)
    std::string outDir;     // the content folder
    std::string dbPath;     // the fixture master database
    std::string fontPath;   // the Japanese TrueType font
    std::string lamePath = "lame";  // MP3 encoder; a name is looked up in PATH
    std::string indexPath;  // list of written files (outside the content folder); "" for none
    bool sounds = true;
};

// One thing to make: a picture, a font, a bitmap font, a sound, a unit
// motion, an effect or a particle description.
struct Item {
    enum class Kind { Picture, FontCopy, BitmapFont, Sound, UnitMotion, Effect, Particle, TextCopy };
    Kind kind = Kind::Picture;
    std::string name;  // content name (as the game asks for it)
    int width = 0, height = 0;
    int unit = 0, form = 0, motion = 0;
    std::string text;    // unit stem, effect image, sound style ...
    const TableRow* row = nullptr;
    PictureStyle style;  // pictures: kind, caption, element
};

// The kind a picture name stands for, from its folder, its file name and its
// size (dimming layers, windows, buttons, backgrounds, gauges, units, icons).
PictureKind guessPictureKind(const std::string& name, int width, int height);

struct Output {
    std::string path;  // relative to the content folder
    std::vector<uint8_t> bytes;
};

struct MotionSpec {
    int number = 0;
    int frames = 30;
    std::string style;
    std::vector<int> only;  // the units that get it (empty: every unit)
};

class Pack {
public:
    explicit Pack(Settings settings);

    // Reads the tables, the database ids and the font; lists every item.
    bool plan(std::string* error);
    const std::vector<Item>& items() const { return m_items; }
    const std::vector<MotionSpec>& motions() const { return m_motions; }
    // Every picture name of the picture table, expanded.
    std::vector<std::string> pictureNames() const;
    bool soundsEnabled() const { return m_soundsEnabled; }

    // The files of one item.
    bool build(const Item& item, std::vector<Output>& out, std::string* error);
    // plan + build of everything + writing + index; prints a summary line.
    bool run(std::string* error);

    // Writes bytes unless the file already holds exactly them; true when written.
    static bool writeIfChanged(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

private:
    bool planPictures(std::string* error);
    bool pictureStyle(const TableRow& row, const std::string& name, int width, int height, IdSource& ids,
                      PictureStyle& out, std::string* error);
    bool planFonts(std::string* error);
    bool planSounds(std::string* error);
    bool planAnimations(std::string* error);
    bool planParticles(std::string* error);
    // The story scripts of the folder story/, copied as they are.
    bool planStories(std::string* error);
    bool planTutorialScripts(std::string* error);
    bool glyphSet(const TableRow& row, std::vector<uint32_t>& out, std::string* error);

    bool buildBitmapFont(const Item& item, std::vector<Output>& out, std::string* error);
    bool buildSound(const Item& item, std::vector<Output>& out, std::string* error);
    bool buildUnitMotion(const Item& item, std::vector<Output>& out, std::string* error);
    bool buildEffect(const Item& item, std::vector<Output>& out, std::string* error);
    bool buildParticle(const Item& item, std::vector<Output>& out, std::string* error);

    Settings m_settings;
    std::map<std::string, std::vector<TableRow>> m_tables;
    std::map<std::string, std::string> m_captions;  // picture name -> caption
    std::vector<Item> m_items;
    std::vector<MotionSpec> m_motions;
    std::vector<uint8_t> m_fontBytes;
    Font m_font;
    bool m_soundsEnabled = false;
    std::string m_lame;
};

// Absolute path of an executable: the name itself when it holds a '/',
// otherwise the first match in PATH; "" when there is none.
std::string findExecutable(const std::string& name);

}  // namespace content_gen
