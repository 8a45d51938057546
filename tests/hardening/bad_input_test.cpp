// Bad input from outside, one row per case: damaged and oversized pictures, sounds, particle
// descriptions and settings files, odd script files and words, absurd positions and options.
// Each row runs the real game and must give its log line (or message) and, where the game can
// go on, play its script to the end.
#include "run.h"

#include <zlib.h>

#include <functional>
#include <random>
#include <sys/stat.h>

namespace hardening {
namespace {

std::string u32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string pngChunk(const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    return u32(uint32_t(data.size())) + body + u32(crc);
}

// A PNG whose header announces width x height, with a token of pixel data: decoders learn the
// size before they need the pixels.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    std::string ihdr = u32(width) + u32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff", 7)) + pngChunk("IEND", "");
}

size_t findMarker(const std::string& jpeg, unsigned char marker) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xff && uint8_t(jpeg[i + 1]) == marker) return i;
    return std::string::npos;
}

// 200 random bytes in the entropy-coded data after the start of scan.
std::string jpegWithBadScan(std::string jpeg) {
    size_t sos = findMarker(jpeg, 0xda);
    EXPECT_NE(sos, std::string::npos);
    size_t start = sos + 2 + (uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3])) + 64;
    std::mt19937 random(7);
    for (size_t i = 0; i < 200 && start + i + 2 < jpeg.size(); ++i)
        jpeg[start + i] = char(random());
    return jpeg;
}

// The frame header says 8192 x 8192.
std::string jpegAnnouncing8192(std::string jpeg) {
    size_t sof = findMarker(jpeg, 0xc0);
    if (sof == std::string::npos) sof = findMarker(jpeg, 0xc2);
    EXPECT_NE(sof, std::string::npos);
    jpeg.replace(sof + 5, 4, std::string("\x20\x00\x20\x00", 4));
    return jpeg;
}

std::string base64(const std::string& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = uint8_t(in[i]) << 16 | uint8_t(in[i + 1]) << 8 | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
    }
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16 | (i + 1 < in.size() ? uint8_t(in[i + 1]) << 8 : 0);
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string zlibOf(const std::string& in) {
    uLongf size = compressBound(uLong(in.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), 9);
    out.resize(size);
    return out;
}

// The pack's description with its embedded picture replaced by `picture`.
std::string withEmbeddedPicture(const std::string& plist, const std::string& picture) {
    size_t key = plist.find("<key>textureImageData</key>");
    EXPECT_NE(key, std::string::npos);
    size_t open = plist.find("<string>", key) + 8, close = plist.find("</string>", open);
    std::string out = plist;
    out.replace(open, close - open, base64(zlibOf(picture)));
    return out;
}

const std::string kDecorationDrag = std::string(kToDecoration) +
                                    // the decorations page, one decoration, panels closed
                                    "tap 728 48\nwait 0.6\ntap 611 51\nwait 0.6\ntap 161 187\n"
                                    "wait 0.6\ntap 384 900\nwait 0.6\n"
                                    // dragged far beyond any screen, from both drop points
                                    "drag 215 558 3.4e38 3.4e38 0.5\ndrag 566 554 3.4e38 -3.4e38 "
                                    "0.5\nwait 0.3\ndump end.txt\n";

std::string treatment() {
    return readText(fs::path(NAILSPA_SOURCE_DIR) / "tests/spa/e2e/treatment.script") +
           "dump end.txt\n";
}

struct BadInput {
    const char* name;
    // Damages what the row is about; sets the script and extra options.
    std::function<void(Scratch&, std::string& script, std::vector<std::string>& args)> setUp;
    int status;       // exit status: 0 the game carried on, 1 a failure, 2 a usage error
    const char* line; // the log line or message it must give
    int times = 0;    // how often `line` must appear; 0: at least once
    bool ends = true; // the script plays to its end (its last dump, end.txt, is written)
    const char* absent = nullptr; // text that must not appear in the end dump
};

const BadInput kCases[] = {
    // 1. Damaged JPEG data is refused, not shown garbled or grey.
    {"jpeg_scan_data_garbled",
     [](Scratch& s, std::string& script, auto&) {
         s.replaceAsset("MV_UseItem_1_1.jpg",
                        jpegWithBadScan(readText(Scratch::packFile("MV_UseItem_1_1.jpg"))));
         script = std::string(kToDecoration) + "dump end.txt\n";
     },
     0, "MV_UseItem_1_1.jpg: corrupt or truncated JPEG: Corrupt JPEG data", 1},
    {"jpeg_header_8192_square",
     [](Scratch& s, std::string& script, auto&) {
         s.replaceAsset("MV_UseItem_1_1.jpg",
                        jpegAnnouncing8192(readText(Scratch::packFile("MV_UseItem_1_1.jpg"))));
         script = std::string(kToDecoration) + "dump end.txt\n";
     },
     0, "MV_UseItem_1_1.jpg: picture too large (8192 x 8192, at most 4096 a side)", 1},
    // 2. Sizes: pictures, embedded textures, settings files and descriptions have limits.
    {"png_5000_square",
     [](Scratch& s, std::string& script, auto&) {
         s.replaceAsset("MS_BG.png", pngHeaderOnly(5000, 5000));
         script = kToSpa;
     },
     0, "MS_BG.png: picture too large (5000 x 5000, at most 4096 a side)", 1},
    {"embedded_texture_5000_square",
     [](Scratch& s, std::string& script, auto&) {
         s.replaceAsset(
             "PhaseCompleteParticle.plist",
             withEmbeddedPicture(readText(Scratch::packFile("PhaseCompleteParticle.plist")),
                                 pngHeaderOnly(5000, 5000)));
         script = treatment();
     },
     0, "PhaseCompleteParticle.plist (embedded texture): picture too large (5000 x 5000", 1},
    {"particle_description_5_mb",
     [](Scratch& s, std::string& script, auto&) {
         std::string plist = readText(Scratch::packFile("cloth_stars.plist"));
         plist.insert(plist.find("<dict>"), "<!--" + std::string(5 << 20, ' ') + "-->");
         s.replaceAsset("cloth_stars.plist", plist);
         script = treatment();
     },
     0, "particle description cloth_stars.plist: larger than 4194304 bytes", 1},
    {"settings_file_2_mb",
     [](Scratch& s, std::string& script, auto&) {
         fs::create_directories(s.writable());
         writeText(s.writable() / "settings.xml", "<settings><string key=\"pad\">" +
                                                      std::string(2 << 20, 'x') +
                                                      "</string></settings>");
         script = kToSpa;
     },
     0, "settings.xml (larger than 1048576 bytes); starting empty", 1},
    // 3. Headless runs decode sounds.
    {"music_not_an_mp3",
     [](Scratch& s, std::string& script, auto&) {
         s.replaceAsset("main screen sound.mp3", "not a sound at all\n");
         script = kToSpa;
     },
     0, "cannot decode music main screen sound.mp3: no MPEG audio frames", 1},
    // 4. A picture that fails is read and logged once, not every time it is asked for.
    {"corrupt_drop_logged_once",
     [](Scratch& s, std::string& script, auto&) {
         s.replaceAsset("Drop.png", "\x89PNG\r\n\x1a\n broken");
         script = treatment();
     },
     0, "Drop.png", 1},
    // 5. Settings: a value beyond float range says so; a FIFO or a link to a device is left.
    {"settings_float_beyond_range",
     [](Scratch& s, std::string& script, auto&) {
         fs::create_directories(s.writable());
         writeText(s.writable() / "settings.xml",
                   "<settings><float key=\"AdScaleRatio\">1e39</float></settings>");
         script = kToSpa;
     },
     0, "('AdScaleRatio': '1e39' is not a float); starting empty", 1},
    {"settings_is_a_fifo",
     [](Scratch& s, std::string& script, auto&) {
         fs::create_directories(s.writable());
         ASSERT_EQ(::mkfifo((s.writable() / "settings.xml").c_str(), 0600), 0);
         script = kToSpa;
     },
     0, "settings.xml (not a regular file); starting empty and leaving it in place", 1},
    {"settings_links_to_dev_zero",
     [](Scratch& s, std::string& script, auto&) {
         fs::create_directories(s.writable());
         fs::create_symlink("/dev/zero", s.writable() / "settings.xml");
         script = kToSpa;
     },
     0, "settings.xml: not a regular file, left in place", 1},
    // 6. Script files and words.
    {"script_is_a_folder",
     [](Scratch& s, std::string&, std::vector<std::string>& args) {
         fs::create_directories(s.path("folder"));
         args = {"--script", s.path("folder").string()};
     },
     2, "folder: is a folder, not a script file", 1, false},
    {"script_is_dev_zero",
     [](Scratch&, std::string&, std::vector<std::string>& args) {
         args = {"--script", "/dev/zero"};
     },
     2, "/dev/zero: larger than 64 MB, not a script file", 1, false},
    {"numbers_that_underflow",
     [](Scratch&, std::string& script, auto&) { script = "tap 1e-45 1e-46\ndump end.txt\n"; }, 0,
     "run SplashScreen", 1},
    {"megabyte_word_cut_short",
     [](Scratch&, std::string& script, auto&) {
         script = "tap " + std::string(1 << 20, '7') + "x 1\n";
     },
     2, "play.script:1: '7777777777777777777777777777777777777777...' is not a number", 1, false},
    {"control_bytes_escaped",
     [](Scratch&, std::string& script, auto&) { script = "tap \x01\x1b[2J 1\n"; }, 2,
     "'\\x01\\x1b[2J' is not a number", 1, false},
    {"record_path_unwritable",
     [](Scratch&, std::string& script, std::vector<std::string>& args) {
         script = kToSpa;
         args = {"--record", "/nonexistent/folder/r.script"};
     },
     1, "nailspa: cannot write the recording /nonexistent/folder/r.script", 1, false},
    // 7. Absurd positions and ratios.
    {"drag_beyond_any_screen",
     [](Scratch&, std::string& script, auto&) { script = kDecorationDrag; }, 0,
     "is off any screen: dropped", 2, true, "nan"},
    {"ad_ratio_too_large",
     [](Scratch&, std::string&, std::vector<std::string>& args) {
         args = {"--ad-ratio", "3e38"};
     },
     2, "--ad-ratio expects a number from 0.5 to 1", 1, false},
    // 8. Shots: the contact sheet keeps a bounded number of them.
    {"two_hundred_and_two_shots",
     [](Scratch&, std::string& script, auto&) {
         for (int i = 0; i <= 201; ++i) script += "shot s" + std::to_string(i) + ".png\n";
         script += "sheet sheet.png\ndump end.txt\n";
     },
     0, "the contact sheet holds the first 200 shots; s200.png", 1},
};

void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, GiveTheirLineAndTheGameCarriesOn) {
    const BadInput& c = GetParam();
    Scratch s(c.name);
    std::string script;
    std::vector<std::string> args;
    c.setUp(s, script, args);
    Outcome r = script.empty() ? s.run(args) : s.play(script, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    const size_t seen = count(r.all(), c.line);
    if (c.times > 0) {
        EXPECT_EQ(seen, size_t(c.times)) << c.line << "\n" << r.all();
    } else {
        EXPECT_GE(seen, 1u) << c.line << "\n" << r.all();
    }
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err; // UBSan
    EXPECT_EQ(fs::exists(s.path("end.txt")), c.ends) << r.all();
    if (c.absent && c.ends) {
        EXPECT_EQ(readText(s.path("end.txt")).find(c.absent), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hardening
