/*
 * Writes a captured frame to a folder as a text file of records plus one PNG per distinct texture,
 * and reads such a folder back. Saving walks the lists once; a Writer hands out texture IDs as it
 * meets them, collecting texture records apart from list records so that the file declares a
 * texture before any list names it. Loading goes line by line, with a table from ID to texture and
 * a pointer to the list being filled. The two functions share the order of the fields in a record,
 * so a change to one needs the same change in the other.
 */
#include "engine/draw_capture.h"

#include "engine/files.h"
#include "engine/image.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace engine {
namespace {

constexpr const char* kListsFile = "lists.txt";
constexpr const char* kMagic = "nailspa-capture";
// The loader accepts this number alone, so raise it when the record layout changes; the loader's
// message spells the number out too.
constexpr int kVersion = 1;
// Upper bound for the factor numbers read from a file (9). It must stay the last enumerator of
// BlendFactor, or valid captures are refused.
constexpr int kLastFactor = int(BlendFactor::OneMinusDstAlpha);

// Shortest text that reads back as the same float.
std::string num(float v) {
    char buf[32];
    // Nine significant digits tell any two floats apart: 0.1f is written as 0.100000001 and reads
    // back to the same bits.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// Keyed by texture address, so the capture must keep its textures alive while the Writer is in
// use; a texture used by many commands is stored once.
class Writer {
public:
    explicit Writer(std::string folder) : folder_(std::move(folder)) {}

    // The texture's ID, writing its picture on first use.
    bool id(const Texture* t, std::string& out, std::string& error) {
        auto it = ids_.find(t);
        if (it != ids_.end()) {
            out = it->second;
            return true;
        }
        // The count before insertion is the next free number: the first texture becomes t0 in
        // t0.png, the second t1. The ID is recorded only once the picture is written.
        std::string id = std::to_string(ids_.size());
        id.insert(0, 1, 't'); // not "t" + ...: GCC 12 warns falsely of overlapping copies
        std::string file = id + ".png";
        // Rows are packed without padding at four bytes a pixel, so a texture 100 pixels wide has
        // a stride of 400 bytes.
        PixelRows rows{t->data(), t->width(), t->height(), ptrdiff_t(t->width()) * 4};
        if (!savePng(folder_ + "/" + file, rows, true)) {
            error = "cannot write " + folder_ + "/" + file;
            return false;
        }
        header_ << "texture " << id << ' ' << t->width() << ' ' << t->height() << ' ' << file
                << '\n';
        ids_[t] = id;
        out = id;
        return true;
    }
    std::ostringstream header_, body_;

private:
    std::string folder_;
    std::map<const Texture*, std::string> ids_;
};

// Runs of blanks count as one separator, and a blank line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

bool toFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The whole word must be used up: "1.5x" stops at the x and fails. An empty string also ends
    // on a zero byte, hence the extra test.
    return end && *end == 0 && !s.empty();
}
// Decimal only: "0x10" stops at the x and fails. The output is written even on failure, so callers
// must look at the result first.
bool toInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    out = int(v);
    return end && *end == 0 && !s.empty();
}

} // namespace

// Pictures are written as the lists are walked and the text file last, once all the records are
// known. A failure on the way returns before lists.txt is touched.
bool saveCapture(const std::string& folder, const Capture& capture, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    Writer w(folder);
    w.header_ << kMagic << ' ' << kVersion << '\n';
    for (const CapturedList& l : capture.lists) {
        std::string initial = "-";
        if (l.initial && !w.id(l.initial.get(), initial, error)) return false;
        w.body_ << "list " << l.name << ' ' << l.width << ' ' << l.height << ' ' << initial << '\n';
        for (const DrawCommand& c : l.list.commands) {
            const Premul& k = c.color;
            if (c.kind == DrawCommand::Kind::Clear) {
                // The channels are uint8_t, which a stream would print as characters; the casts
                // make them numbers.
                w.body_ << "clear " << int(k.r) << ' ' << int(k.g) << ' ' << int(k.b) << ' '
                        << int(k.a) << '\n';
                continue;
            }
            std::string tex = "-";
            if (c.texture && !w.id(c.texture.get(), tex, error)) return false;
            const Affine& m = c.toTarget;
            w.body_ << "quad " << tex;
            // These 14 values must keep the order of the pointer table in loadCapture: source
            // rectangle, quad, then the transform.
            for (float v : {c.src.origin.x, c.src.origin.y, c.src.size.width, c.src.size.height,
                            c.quad.origin.x, c.quad.origin.y, c.quad.size.width, c.quad.size.height,
                            m.a, m.b, m.c, m.d, m.tx, m.ty})
                w.body_ << ' ' << num(v);
            w.body_ << ' ' << int(k.r) << ' ' << int(k.g) << ' ' << int(k.b) << ' ' << int(k.a)
                    << ' ' << int(c.blend.src) << ' ' << int(c.blend.dst) << ' ' << int(c.flipX)
                    << ' ' << int(c.flipY) << '\n';
        }
        w.body_ << "end\n";
    }
    std::string text = w.header_.str() + w.body_.str();
    std::string failed;
    // The temporary file lies in the same folder, so the rename stays within one file system. No
    // sync is asked for.
    return replaceFile(folder + "/" + kListsFile, folder + "/" + kListsFile + ".part", text.data(),
                       text.size(), false, failed, error);
}

// Failures found while parsing go through `fail`, which empties the capture, so a caller never
// gets half a frame.
bool loadCapture(const std::string& folder, Capture& capture, std::string& error) {
    capture = Capture{};
    const std::string path = folder + "/" + kListsFile;
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read it (capture a frame first)";
        return false;
    }
    std::map<std::string, Ptr<Texture>> textures;
    // Points into capture.lists, which may move its elements when it grows. A list is added only
    // while this is null, so the pointer stays valid until its `end`.
    CapturedList* open = nullptr;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(lineNo) + ": " + why;
        capture = Capture{};
        return false;
    };
    auto byte = [](const std::string& s, uint8_t& out) {
        int v = 0;
        // The range is tested before narrowing, since 256 would otherwise wrap to 0.
        if (!toInt(s, v) || v < 0 || v > 255) return false;
        out = uint8_t(v);
        return true;
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::vector<std::string> w = words(line);
        // The header is the first line itself: a blank one is no header.
        if (lineNo == 1) {
            int v = 0;
            if (w.size() != 2 || w[0] != kMagic || !toInt(w[1], v) || v != kVersion)
                return fail("not a version 1 capture");
            continue;
        }
        if (w.empty()) continue;
        const std::string& kind = w[0];
        if (kind == "texture") {
            int tw = 0, th = 0;
            if (w.size() != 5 || !toInt(w[2], tw) || !toInt(w[3], th))
                return fail("texture takes ID W H FILE");
            std::vector<unsigned char> bytes;
            Image img;
            std::string why;
            // The tests run in order: the file is read, then decoded, and only then is its size
            // compared with the one declared.
            if (!readFile(folder + "/" + w[4], bytes) ||
                !decodeImage(bytes.data(), bytes.size(), img, why) || img.width != tw ||
                img.height != th)
                return fail("cannot read the picture " + w[4] + " of " + w[2] + " " + why);
            Ptr<Texture> t = Texture::createWithPixels(tw, th, std::move(img.rgba));
            // A repeated ID takes over for later records; commands already read keep the texture
            // they hold.
            textures[w[1]] = t;
        } else if (kind == "list") {
            if (open) return fail("list inside a list");
            CapturedList l;
            if (w.size() != 5 || !toInt(w[2], l.width) || !toInt(w[3], l.height) || l.width <= 0 ||
                l.height <= 0)
                return fail("list takes NAME W H INITIAL");
            l.name = w[1];
            if (w[4] != "-") {
                auto it = textures.find(w[4]);
                // IDs resolve only against records above this line, which is why the writer puts
                // textures first.
                if (it == textures.end()) return fail("unknown texture " + w[4]);
                l.initial = it->second;
            }
            capture.lists.push_back(std::move(l));
            open = &capture.lists.back();
        } else if (kind == "end") {
            if (!open) return fail("end without a list");
            open = nullptr;
        } else if (kind == "clear" || kind == "quad") {
            if (!open) return fail(kind + " outside a list");
            DrawCommand c;
            if (kind == "clear") {
                c.kind = DrawCommand::Kind::Clear;
                if (w.size() != 5 || !byte(w[1], c.color.r) || !byte(w[2], c.color.g) ||
                    !byte(w[3], c.color.b) || !byte(w[4], c.color.a))
                    return fail("clear takes R G B A");
                open->list.commands.push_back(std::move(c));
                continue;
            }
            // Kind, texture, 14 floats, 4 colour bytes, 2 blend factors and 2 flips make 24 words;
            // the message below leaves out the kind and says 23.
            constexpr size_t kQuadWords = 1 + 1 + 14 + 4 + 2 + 2;
            if (w.size() != kQuadWords) return fail("quad takes 23 values");
            if (w[1] != "-") {
                auto it = textures.find(w[1]);
                if (it == textures.end()) return fail("unknown texture " + w[1]);
                c.texture = it->second;
            }
            float* f[] = {&c.src.origin.x,    &c.src.origin.y,     &c.src.size.width,
                          &c.src.size.height, &c.quad.origin.x,    &c.quad.origin.y,
                          &c.quad.size.width, &c.quad.size.height, &c.toTarget.a,
                          &c.toTarget.b,      &c.toTarget.c,       &c.toTarget.d,
                          &c.toTarget.tx,     &c.toTarget.ty};
            // Words 2 to 15 fill the table in order: w[2] is the source x, w[15] the transform's
            // ty.
            for (size_t i = 0; i < 14; ++i)
                if (!toFloat(w[2 + i], *f[i])) return fail("'" + w[2 + i] + "' is not a number");
            int src = 0, dst = 0, fx = 0, fy = 0;
            // Factors are checked against 0 to kLastFactor before the cast, so no BlendFactor
            // outside the enumerators reaches a command.
            if (!byte(w[16], c.color.r) || !byte(w[17], c.color.g) || !byte(w[18], c.color.b) ||
                !byte(w[19], c.color.a) || !toInt(w[20], src) || !toInt(w[21], dst) ||
                !toInt(w[22], fx) || !toInt(w[23], fy) || src < 0 || src > kLastFactor || dst < 0 ||
                dst > kLastFactor)
                return fail("bad colour, blend factor or flip");
            c.blend = {BlendFactor(src), BlendFactor(dst)};
            c.flipX = fx != 0, c.flipY = fy != 0;
            open->list.commands.push_back(std::move(c));
        } else {
            return fail("unknown record '" + kind + "'");
        }
    }
    // With no line at all the loop never ran, so the header test inside it was never made.
    if (lineNo == 0) return fail("empty file");
    // A file cut off in the middle of a list ends up here.
    if (open) return fail("the last list has no end");
    return true;
}

} // namespace engine
