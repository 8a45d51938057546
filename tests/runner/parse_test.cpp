// Option and script parsing: the inputs a person types.
#include "engine/input.h"
#include "host/runner/number.h"
#include "host/runner/options.h"
#include "host/runner/script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

using namespace runner;

namespace {

// Runs the runner's parsers directly on short texts: command-line options through parse(), scripts
// through parseScript and loadScript, and numbers through parseFloat, parseInt and formatFloat.
// Refusals are mostly kept in tables that pair an input with a piece of the expected error, and
// those loops give every row fresh outputs, so no result leaks into the next row. Two option tests
// tie usage() to README.md and to the parser, so the help text, the README and the accepted
// options have to change together. Two round-trip tests feed the output of formatCommand and
// formatFloat back into the parsers.
bool parse(std::vector<std::string> args, Options& o, std::string& err) {
    return parseOptions(args, o, err);
}

// The first fenced block after the heading `heading` of README.md, without its fences; "" when
// there is none.
std::string readmeBlockAfter(const std::string& heading) {
    std::ifstream in(std::string(NAILSPA_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    // The newlines on both sides make the heading match a whole line only, so "## The runner" does
    // not match a longer heading that starts the same way. A README that cannot be opened leaves
    // the text empty and ends here with "".
    size_t at = readme.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    // The opening fence has to be a line of three backticks and nothing else; a fence with a
    // language tag after the backticks does not match.
    size_t open = readme.find("\n```\n", at);
    if (open == std::string::npos) return "";
    // Skips the five characters of the match (newline, three backticks, newline), so open stands
    // on the first character inside the block.
    open += 5;
    // Starts one character back, on the newline that ends the opening fence, so that a closing
    // fence directly below it is still found and an empty block gives "".
    size_t close = readme.find("\n```\n", open - 1);
    if (close == std::string::npos) return "";
    // The + 1 keeps the newline of the block's last line. For a block holding "ab" with open at 5,
    // close is 7 and the three characters "ab" and newline are returned.
    return readme.substr(open, close + 1 - open);
}

} // namespace

TEST(Options, DefaultsAndEveryOption) {
    Options o;
    std::string err;
    ASSERT_TRUE(parse({}, o, err));
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.log);
    EXPECT_EQ(o.width, 768);
    EXPECT_EQ(o.height, 1024);
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_FLOAT_EQ(o.adRatio, 1.0f);
    EXPECT_EQ(o.renderer, Renderer::Gpu);

    // Both ways to give a value are used: --size carries it after an equals sign, the others take
    // the next argument, where a space belongs to the value. The seed is the largest 32-bit
    // unsigned number, which a signed int could not hold. Width and height are swapped against the
    // defaults, so a mix-up of the two would show.
    ASSERT_TRUE(
        parse({"--headless", "--script", "a b.script", "--trace", "--log", "--seed", "4294967295",
               "--size=1024x768", "--assets", "/x", "--writable", "w", "--no-host", "--ad-ratio",
               "0.9", "--record", "r.script", "--renderer", "software"},
              o, err))
        << err;
    EXPECT_TRUE(o.headless && o.trace && o.log && o.noHost);
    EXPECT_EQ(o.script, "a b.script");
    EXPECT_EQ(*o.seed, 4294967295u);
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(o.assets, "/x");
    EXPECT_EQ(o.writable, "w");
    EXPECT_FLOAT_EQ(o.adRatio, 0.9f);
    EXPECT_EQ(o.record, "r.script");
    EXPECT_EQ(o.renderer, Renderer::Software);
}

TEST(Options, BadInputIsRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // A piece of the message, either the option's name or the phrase that gives the reason;
        // the rest of the wording is free to change.
        const char* mentions;
    };
    // Many rows sit just outside a limit: 4294967296 is one more than a 32-bit seed can hold, and
    // 0.4999 and 1.0001 fall just outside ratios that other tests accept (0.5 and the default 1).
    // The ratio 1e-45 is a number parseFloat reads, so its refusal has to come from the range. The
    // side 16385 is tried on both sides of the x, since each side needs its own check.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--script"}, "needs a value"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "12abc"}, "--seed"},
        {{"--size", "768"}, "--size"},
        {{"--size", "0x100"}, "--size"},
        {{"--size", "100x"}, "--size"},
        {{"--size", "99999x100"}, "--size"},
        {{"--size", "16385x100"}, "--size"},
        {{"--size", "100x16385"}, "--size"},
        {{"--ad-ratio", "0"}, "--ad-ratio"},
        {{"--ad-ratio", "1e-45"}, "--ad-ratio"},
        {{"--ad-ratio", "0.01"}, "--ad-ratio"},
        {{"--ad-ratio", "0.4999"}, "--ad-ratio"},
        {{"--ad-ratio", "1.0001"}, "--ad-ratio"},
        {{"--ad-ratio", "nan"}, "--ad-ratio"},
        {{"--headless=1"}, "takes no value"},
        {{"--log=1"}, "takes no value"},
        {{"--renderer", "opengl"}, "--renderer"},
        {{"--assets", ""}, "non-empty"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string err;
        EXPECT_FALSE(parse(c.args, o, err)) << c.args[0];
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

// README lists the options with the very text --help prints, so the two cannot drift apart.
TEST(Options, ReadmeShowsTheHelpText) {
    std::string block = readmeBlockAfter("## The runner");
    // Stops here when the block is missing, so the report names the heading instead of showing the
    // whole help text as a difference.
    ASSERT_FALSE(block.empty()) << "README.md has no option block under '## The runner'";
    EXPECT_EQ(block, usage()) << "make README's option block the text of usage() in "
                                 "host/runner/options.cpp";
}

// Every option the help text names is one the parser takes, with a value of the form it shows.
TEST(Options, EveryOptionInTheHelpTextIsAccepted) {
    // The keys are the placeholders as the help text spells them, each with a value the parser
    // takes. A new placeholder in usage() needs a row here, or its option is tried without a
    // value.
    const std::map<std::string, std::string> sample = {
        {"FILE", "f.script"}, {"N", "7"},   {"WxH", "640x480"},
        {"DIR", "d"},         {"R", "0.5"}, {"gpu|software", "software"}};
    std::istringstream lines(usage());
    std::string line;
    int listed = 0;
    while (std::getline(lines, line)) {
        // A prefix test: option lines begin with exactly two spaces and two dashes, and titles or
        // continuation lines are passed over.
        if (line.rfind("  --", 0) != 0) continue;
        std::istringstream words(line);
        std::string name, value;
        // For "  --size WxH" this reads "--size" and "WxH", which becomes the arguments --size
        // 640x480. For an option without a value the second word belongs to the description, is
        // not found in sample, and no argument is added.
        words >> name >> value;
        std::vector<std::string> args{name};
        if (sample.count(value)) args.push_back(sample.at(value));
        Options o;
        std::string err;
        EXPECT_TRUE(parse(args, o, err)) << line << ": " << err;
        ++listed;
    }
    // Without this a change of the help text's indentation would skip all lines and the test would
    // pass with nothing tried.
    EXPECT_GT(listed, 0) << "no option lines in the help text";
}

TEST(Script, ParsesEveryCommand) {
    // Seventeen lines make fifteen commands, because the comment and the blank line give none but
    // still count for line numbers. The tap line has leading spaces and a carriage return, and the
    // last line has no newline; all of these must be accepted.
    const char* text = "# a comment\n"
                       "\n"
                       "wait 2.5\n"
                       "  tap 10 20.5\r\n"
                       "down 1 2\n"
                       "move 3 4 7\n"
                       "up -5 6 7\n"
                       "drag 0 0 100 50 0.5\n"
                       "key back\n"
                       "key 27\n"
                       "background\n"
                       "foreground\n"
                       "shot shots/my shot.png\n"
                       "dump tree.txt\n"
                       "sheet sheet.png\n"
                       "capture frames/spa lather\n"
                       "windowshot big.png";
    std::vector<Command> cs;
    std::string err;
    ASSERT_TRUE(parseScript(text, "s", cs, err)) << err;
    ASSERT_EQ(cs.size(), 15u);
    EXPECT_EQ(cs[0].kind, CommandKind::Wait);
    // Durations are typed in seconds and stored as frames, 60 to the second: 2.5 s gives 150 here,
    // and the drag's 0.5 s gives 30 below.
    EXPECT_EQ(cs[0].frames, 150);
    EXPECT_EQ(cs[0].line, 3);
    EXPECT_EQ(cs[1].kind, CommandKind::Tap);
    EXPECT_FLOAT_EQ(cs[1].y, 20.5f);
    // The touch id may be left out and is then 0; the move on the next line gives its own, 7.
    EXPECT_EQ(cs[2].touchId, 0);
    EXPECT_EQ(cs[3].touchId, 7);
    EXPECT_FLOAT_EQ(cs[4].x, -5);
    EXPECT_EQ(cs[5].kind, CommandKind::Drag);
    EXPECT_EQ(cs[5].frames, 30);
    EXPECT_FLOAT_EQ(cs[5].x2, 100);
    // The word back becomes code 6, while a number such as 27 is taken as the code itself.
    EXPECT_EQ(cs[6].keyCode, 6);
    EXPECT_EQ(cs[7].keyCode, 27);
    EXPECT_EQ(cs[8].kind, CommandKind::Background);
    EXPECT_EQ(cs[9].kind, CommandKind::Foreground);
    // A file name runs to the end of the line, spaces included, and needs no quotes.
    EXPECT_EQ(cs[10].file, "shots/my shot.png");
    EXPECT_EQ(cs[11].kind, CommandKind::Dump);
    EXPECT_EQ(cs[12].kind, CommandKind::Sheet);
    EXPECT_EQ(cs[12].line, 15);
    EXPECT_EQ(cs[13].kind, CommandKind::Capture);
    EXPECT_EQ(cs[13].file, "frames/spa lather");
    EXPECT_EQ(cs[14].kind, CommandKind::WindowShot);
    EXPECT_EQ(cs[14].file, "big.png");
}

TEST(Script, BadLinesNameFileAndLine) {
    // The inputs 1e9 and 100 are well-formed numbers and are refused for their range: a wait that
    // long is no duration, and touch ids end at 99.
    const std::pair<const char*, const char*> cases[] = {
        {"tapp 1 2", "s:2: unknown command 'tapp'"},
        {"tap 1", "s:2: tap takes X Y"},
        {"tap 1 2 3", "s:2: tap takes X Y"},
        {"tap x 2", "s:2: 'x' is not a number"},
        {"tap 1 inf", "s:2: 'inf' is not a number"},
        {"wait -1", "s:2: '-1' is not a duration"},
        {"wait 1e9", "s:2: '1e9' is not a duration"},
        {"down 1 2 100", "s:2: '100' is not a touch id"},
        {"key home", "s:2: 'home' is not 'back'"},
        {"background now", "s:2: background takes no arguments"},
        {"shot", "s:2: shot takes FILE"},
        {"capture", "s:2: capture takes DIR"},
        {"drag 1 2 3 4", "s:2: drag takes X1 Y1 X2 Y2 S"},
    };
    for (auto [line, expected] : cases) {
        std::vector<Command> cs;
        std::string err;
        EXPECT_FALSE(parseScript(std::string("wait 1\n") + line + "\nwait 1\n", "s", cs, err))
            << line;
        // Compares only the start of the message, so the parser may add detail after the expected
        // text.
        EXPECT_EQ(err.rfind(expected, 0), 0u) << err;
    }
    std::vector<Command> cs;
    std::string err;
    EXPECT_FALSE(loadScript("/nonexistent/x.script", cs, err));
    EXPECT_NE(err.find("/nonexistent/x.script"), std::string::npos);
}

// Keys with modifiers, as a keyboard sends them to the editor's undo and redo.
TEST(Script, KeysTakeCtrlAndShift) {
    // A letter is typed in lower case but stored as its capital, with the modifiers as extra bits,
    // so their order does not matter: ctrl+shift+z and shift+ctrl+z give the same code. Modifiers
    // also combine with back and with plain numbers.
    const std::pair<const char*, int> good[] = {
        {"key ctrl+z", 'Z' | engine::kKeyCtrl},
        {"key ctrl+shift+z", 'Z' | engine::kKeyCtrl | engine::kKeyShift},
        {"key shift+ctrl+z", 'Z' | engine::kKeyCtrl | engine::kKeyShift},
        {"key ctrl+y", 'Y' | engine::kKeyCtrl},
        {"key ctrl+back", engine::kKeyBack | engine::kKeyCtrl},
        {"key y", 'Y'},
        {"key shift+27", 27 | engine::kKeyShift},
    };
    for (auto [line, code] : good) {
        std::vector<Command> cs;
        std::string err;
        ASSERT_TRUE(parseScript(line, "s", cs, err)) << line << ": " << err;
        EXPECT_EQ(cs[0].keyCode, code) << line;
    }
    // In turn: no key after the modifier, a modifier given twice, an unknown modifier, two
    // letters, a capital letter, a code that needs more than 16 bits, and a negative code.
    for (const char* bad : {"key ctrl+", "key ctrl+ctrl+z", "key alt+z", "key ctrl+zz", "key Z",
                            "key 65536", "key ctrl+-1"}) {
        std::vector<Command> cs;
        std::string err;
        EXPECT_FALSE(parseScript(bad, "s", cs, err)) << bad;
        EXPECT_NE(err.find("is not 'back', a letter or a key code"), std::string::npos) << err;
    }
}

TEST(Script, TouchIdsRunFromZeroToTheLimit) {
    std::vector<Command> cs;
    std::string err;
    // The ids are written out while the checks below use kMaxTouchId, so a change of that limit
    // has to be made in this text too, and in the refusal of 100 in BadLinesNameFileAndLine.
    ASSERT_TRUE(parseScript("down 1 2 0\nmove 1 2 99\nup 1 2 99\n", "s", cs, err)) << err;
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[0].touchId, 0);
    EXPECT_EQ(cs[1].touchId, kMaxTouchId);
    EXPECT_EQ(cs[2].touchId, kMaxTouchId);
}

// What the recorder writes must read back as the same commands.
TEST(Script, FormattedCommandsParseBackExactly) {
    // The first two entries keep the default kind and set only frames; the others set the kind and
    // the fields they need.
    std::vector<Command> in(9);
    // A wait is written in seconds, so one frame is 0.01666... s, which must round back to 1 and
    // not drop to 0. The next entry, 12345 frames, is 205.75 s.
    in[0].frames = 1;
    in[1].frames = 12345;
    in[2].kind = CommandKind::Down;
    // The nearest float below 384: written with fewer digits it would read back as 384, another
    // position.
    in[2].x = 383.99997f;
    in[2].y = 0.1f;
    in[3].kind = CommandKind::Move;
    in[3].x = -1e-7f;
    in[3].y = 1024;
    in[3].touchId = 3;
    in[4].kind = CommandKind::Up;
    in[4].x = 1.0f / 3;
    in[5].kind = CommandKind::Key;
    in[5].keyCode = 6;
    in[6].kind = CommandKind::Key;
    in[6].keyCode = 82;
    in[7].kind = CommandKind::Background;
    in[8].kind = CommandKind::Foreground;
    for (int code : {'Z' | engine::kKeyCtrl | engine::kKeyShift, 'Y' | engine::kKeyCtrl}) {
        in.emplace_back();
        in.back().kind = CommandKind::Key;
        in.back().keyCode = code;
    }

    std::string text;
    for (const Command& c : in) text += formatCommand(c) + "\n";
    std::vector<Command> out;
    std::string err;
    ASSERT_TRUE(parseScript(text, "r", out, err)) << err;
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        Command expected = in[i];
        // The commands built above have no source line, but parsing sets one. Each command was
        // written on its own line, so entry i comes back with line i + 1.
        expected.line = static_cast<int>(i) + 1;
        EXPECT_EQ(out[i], expected) << text;
    }
}

TEST(Number, ReadsDecimalsOnly) {
    const std::pair<const char*, float> good[] = {
        {"0", 0},
        {"-0", 0},
        {"215", 215},
        {"-12.25", -12.25f},
        {".5", 0.5f},
        {"5.", 5},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"2.5e-1", 0.25f},
        {"3.4e38", 3.4e38f},
        // Too small for a float: the nearest denormal or zero, not an error.
        {"1e-45", 1e-45f},
        {"1e-46", 0},
    };
    for (auto [text, expected] : good) {
        // Starts at a value that no row expects, so a parser that reports success without storing
        // a result is caught.
        float v = -1;
        EXPECT_TRUE(parseFloat(text, v)) << text;
        EXPECT_EQ(v, expected) << text;
    }
    // A refused text must leave the output as it was, hence the check for 7. 1e39 is beyond the
    // largest float (about 3.4e38) and is an error, unlike the too-small values above.
    for (const char* text : {"", "-", ".", "e5", "1e", "1e+", "+1", " 1", "1 ", "1.5x", "0x10",
                             "nan", "inf", "-infinity", "1e39", "1,5", "1..2"}) {
        float v = 7;
        EXPECT_FALSE(parseFloat(text, v)) << text;
        EXPECT_EQ(v, 7) << text;
    }
    int i = 0;
    // The smallest int has no positive counterpart, so reading the digits first and negating
    // afterwards would overflow; 2147483648 is one past the largest.
    EXPECT_TRUE(parseInt("-2147483648", i) && i == INT32_MIN);
    for (const char* text : {"2147483648", "+1", "1.0", "", "-", "12a"})
        EXPECT_FALSE(parseInt(text, i)) << text;
}

TEST(Number, ShortestTextReadsBack) {
    // The text holds enough digits to tell the float from its neighbours and no needless ones: 0.1
    // stays "0.1", while a third takes eight digits. 123456789 does not fit a float and is stored
    // as 123456792, which is what gets printed. Negative zero loses its sign and still passes the
    // check below, because 0 == -0.
    const std::pair<float, const char*> cases[] = {
        {0, "0"},          {-0.0f, "0"},
        {0.1f, "0.1"},     {1.0f / 3, "0.33333334"},
        {384, "384"},      {383.99997f, "383.99997"},
        {1e10f, "1e+10"},  {123456789, "123456792"},
        {1e-5f, "1e-05"},  {-1e-7f, "-1e-07"},
        {1e-45f, "1e-45"}, {3.4028235e38f, "3.4028235e+38"},
        {0.001f, "0.001"}, {1.5e-3f, "0.0015"},
    };
    for (auto [v, text] : cases) {
        EXPECT_EQ(formatFloat(v), text) << v;
        float back = 0;
        // Exact equality is meant here, since a tolerance would hide a lost last digit.
        EXPECT_TRUE(parseFloat(formatFloat(v), back) && back == v) << text;
    }
}
