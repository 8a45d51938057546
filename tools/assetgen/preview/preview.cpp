// nailspa_assetpreview: looks at a generated pack the way the game places it.
//
//   nailspa_assetpreview sheet PACK OUT.png FONT [PREFIX]  every picture in a labelled grid
//   nailspa_assetpreview SCENE PACK OUT.png FONT           a screen mock-up: title, spa, decor,
//                                                          art, zoom, popup, exit
//
// Mock-ups use the game's placements (design units, y up) and the 0.8 tall-screen squash, and
// mark the decoration view's nail hit centres. A development tool: not part of the build.
#include "game/app/asset_catalog.h"
#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/encode.h"
#include "tools/assetgen/raster.h"
#include "tools/assetgen/text.h"

#include <cstdio>
#include <cstring>
#include <map>

#include <jpeglib.h>
#include <png.h>

using namespace assetgen;
using namespace assetgen::geo;

namespace {

// Straight RGBA8, top row first.
struct Picture {
    // An image that could not be opened stays 0 x 0; drawSprite and the sheet both rely on that to
    // draw nothing for it.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

// Uses libpng's two-step simplified API: the first call reads the header, the second converts
// whatever the file holds to the requested format. Row stride 0 means tightly packed rows, which
// is the layout sample() indexes.
bool loadPng(const std::string& path, Picture& p) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format: four
    // bytes a pixel here.
    img.format = PNG_FORMAT_RGBA;
    p.w = img.width;
    p.h = img.height;
    p.px.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, p.px.data(), 0, nullptr) != 0;
}

// Decodes to three-byte RGB rows and spreads them into the four-byte layout that PNGs use, so
// later code need not know the source format.
bool loadJpeg(const std::string& path, Picture& p) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Has to sit between jpeg_read_header, which fills in the defaults, and jpeg_start_decompress,
    // which acts on them.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    p.w = cinfo.output_width;
    p.h = cinfo.output_height;
    // Filling with 255 makes every alpha byte opaque in advance; the loop below writes only the
    // three colour bytes.
    p.px.assign(size_t(p.w) * p.h * 4, 255);
    std::vector<uint8_t> row(size_t(p.w) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int y = cinfo.output_scanline;
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < 3; ++c) p.px[(size_t(y) * p.w + x) * 4 + c] = row[x * 3 + c];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

// Keyed by name within the pack. A std::map keeps references valid while other entries are added,
// and drawSprite needs that: it holds one picture while pic(clip) may load another.
std::map<std::string, Picture> cache;
// Set by main before any drawing, since pic() builds its paths from it.
std::string packDir;

// Loads on first use and then serves from the cache. Failures are cached too, so a missing picture
// is reported once and not once per sprite. Nothing erases entries, so the reference stays good
// for the whole run.
const Picture& pic(const std::string& name) {
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Picture p;
    const std::string path = packDir + "/" + name;
    // The length test comes first because size() - 4 would wrap around for a shorter name. The
    // suffix must be lower-case ".jpg"; every other name goes to the PNG loader.
    const bool ok = name.size() > 4 && name.substr(name.size() - 4) == ".jpg" ? loadJpeg(path, p)
                                                                              : loadPng(path, p);
    if (!ok) std::fprintf(stderr, "preview: cannot load %s\n", name.c_str());
    return cache[name] = p;
}

// Straight texel with bilinear filtering; (u, v) picture units from the lower left.
Color sample(const Picture& p, float u, float v) {
    // Texel centres lie at half units, and v runs up while rows run down. In a picture 4 high, v =
    // 0.5 gives y = 4 - 0.5 - 0.5 = 3, exactly the last row with no blending.
    const float x = u - 0.5f, y = p.h - v - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // Colours are summed weighted by alpha and divided by the summed alpha at the end. Averaging
    // straight colours instead would let the hidden colour of transparent texels bleed into the
    // edges.
    float acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const int xi = x0 + (k & 1), yi = y0 + (k >> 1);
        const float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
        // Neighbours outside the picture add nothing, so they act as transparent and the border
        // fades out softly.
        if (xi < 0 || yi < 0 || xi >= p.w || yi >= p.h) continue;
        const uint8_t* t = &p.px[(size_t(yi) * p.w + xi) * 4];
        const float a = t[3] / 255.0f;
        for (int c = 0; c < 3; ++c) acc[c] += w * a * t[c] / 255.0f;
        acc[3] += w * a;
    }
    if (acc[3] <= 0) return {};
    return {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]};
}

// A placed sprite: anchor in fractions, rotation clockwise, optional flip; parent transform via
// `parentOrigin` (lower left of the parent's content in world units).
struct Sprite {
    std::string name;
    Vec pos;
    // Measured from the lower left corner: {0.5, 0} is the middle of the bottom edge. This point
    // of the picture lands on pos, and scaling and rotation turn about it.
    Vec anchor{0.5f, 0.5f};
    // A negative sx mirrors the sprite about its anchor, which moves the picture unless the anchor
    // is centred. flipX mirrors the picture within the rectangle it already covers.
    float sx = 1, sy = 1, deg = 0, opacity = 1;
    bool flipX = false;
};

// `clip`: a picture of the same size and place; only where it is opaque does the sprite show.
void drawSprite(Canvas& cv, const Sprite& s, Vec parentOrigin = {0, 0},
                const std::string& clip = "") {
    const Picture& p = pic(s.name);
    if (!p.w) return;
    const Vec pos = parentOrigin + s.pos;
    // Search radius around the anchor. With the anchor inside the picture, no corner is farther
    // away than the diagonal, at most 1.42 times the longer side: a 100 x 100 picture needs 141
    // and gets 150.
    const float r = std::max(p.w * std::abs(s.sx), p.h * std::abs(s.sy)) * 1.5f;
    int i0, j0, i1, j1;
    cv.range(boxAround(pos, r, r), i0, j0, i1, j1);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const Vec w = cv.pixelCentre(i, j);
            // Works backwards from each screen pixel to the picture: undo the placement, then the
            // rotation, then the scale. This leaves no holes when a sprite is enlarged or turned.
            const Vec q = rotateCw(w - pos, -s.deg);
            float u = q.x / s.sx + s.anchor.x * p.w, v = q.y / s.sy + s.anchor.y * p.h;
            if (u < 0 || v < 0 || u > p.w || v > p.h) continue;
            if (s.flipX) u = p.w - u;
            const Color c = sample(p, u, v);
            // The clip is read at the same (u, v), after any flip, in its own picture units. That
            // is why it must have the size of the sprite's picture.
            const float k = clip.empty() ? 1.0f : sample(pic(clip), u, v).a;
            if (c.a > 0) cv.blend(i, j, c, s.opacity * k);
        }
}

Vec size(const std::string& name) {
    return {float(pic(name).w), float(pic(name).h)};
}
// The result serves as parentOrigin for children, whose positions count from the parent's lower
// left corner.
Vec lowerLeft(const Sprite& s) { // of an unrotated, unscaled sprite
    const Vec sz = size(s.name);
    return {s.pos.x - s.anchor.x * sz.x, s.pos.y - s.anchor.y * sz.y};
}

// Screen canvas: design view area with the tall squash (view y -128..1152 shown).
Canvas screen() {
    return Canvas(Size{768, 1280}, Vec{0, -128});
}
// Resamples the 1280 view rows to 1024 by picking the nearest one, keeping y = 512 fixed. Output
// row 0 maps to y = 511.5 / 0.8 + 512 = 1151.375, which is view row 0; row 1023 maps to y =
// -127.375, view row 1279.
Canvas squash(const Canvas& view) {
    Canvas out(Size{768, 1024});
    for (int j = 0; j < 1024; ++j)
        for (int i = 0; i < 768; ++i) {
            const float y = (1024 - j - 0.5f - 512) / 0.8f + 512; // view y
            const int vj = int(std::floor(view.origin().y + view.height() - y));
            if (vj < 0 || vj >= view.height()) continue;
            const float* s = view.pixel(i, vj);
            float* d = out.pixel(i, j);
            for (int c = 0; c < 4; ++c) d[c] = s[c];
        }
    return out;
}

// y = 1094 lies above the 1024 design height but inside the tall view; after the squash it ends up
// at 512 + 582 * 0.8 = 977.6.
void settingsGear(Canvas& cv) {
    drawSprite(cv, {assets::settings::kGear, {708, 1094}});
}

// Draws the two stacked bottom panels. `editor` selects buttons with icons on them instead of
// ready-made thumbnails; the layout is the same for both.
void panels(Canvas& cv, bool editor) {
    const Sprite strip{assets::decor::kPanelStrip, {384, -130}, {0.5f, 0}};
    const Vec o = lowerLeft(strip);
    const Vec ss = size(strip.name);
    // Positioned in the strip's coordinates, with its bottom edge 10 units below the strip's top.
    // The strip is drawn later and so covers that overlap.
    const Sprite item{assets::decor::kItemPanel, {ss.x / 2, ss.y - 10}, {0.5f, 0}};
    // The item panel is a child of the strip, so its own children need both offsets added up.
    const Vec io = o + lowerLeft(item);
    const Vec is = size(item.name);
    drawSprite(cv, item, o);
    drawSprite(cv, {assets::decor::kArrowSmall, {50, is.y / 2}, {0.5f, 0.5f}, 1, 1, 0, 0.6f}, io);
    drawSprite(cv,
               {assets::decor::kArrowSmall, {is.x - 50, is.y / 2}, {0.5f, 0.5f}, 1, 1, 0, 1, true},
               io);
    for (int s = 0; s < 4; ++s) {
        // Columns 150 units apart, at x = 155, 305, 455 and 605 from the panel's left edge.
        const Vec at{155 + 150.0f * s, is.y / 2};
        if (editor) {
            drawSprite(cv, {assets::editor::kPanelButton, at}, io);
            drawSprite(cv, {formatName(assets::editor::kItemPictures.format, 1, s + 1), at}, io);
        } else {
            drawSprite(cv, {formatName(assets::decor::kItemThumbs, 4, s + 1), at}, io);
        }
    }
    drawSprite(cv, strip);
    drawSprite(cv, {assets::decor::kArrowBig, {40, 62}, {0.5f, 0.5f}, 1, 1, 0, 0.6f}, o);
    drawSprite(cv, {assets::decor::kArrowBig, {ss.x - 40, 62}, {0.5f, 0.5f}, 1, 1, 0, 1, true}, o);
    const int thumbs[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        const Vec at{158 + 150.0f * i, 62};
        if (editor) {
            drawSprite(cv, {assets::editor::kPanelButton, at}, o);
            drawSprite(cv, {formatName(assets::editor::kCategoryIcons, i + 1), at}, o);
        } else {
            drawSprite(cv, {formatName(assets::decor::kCategoryThumb, thumbs[i]), at}, o);
        }
    }
}

void title(Canvas& cv) {
    drawSprite(cv, {assets::title::kBackground, {384, 512}});
    drawSprite(cv, {assets::title::kHands, {384, 509}});
    drawSprite(cv, {assets::title::kTitle, {384, 980}, {0.5f, 0.5f}, 1, 1, -3});
    drawSprite(cv, {assets::title::kPlayButton, {377, 527}, {0.5f, 0.5f}, 1, 1, 3});
}

void spa(Canvas& cv) {
    drawSprite(cv, {assets::spa::kBackground, {384, 512}});
    drawSprite(cv, {assets::spa::kWater, kSpaWaterPos});
    for (int h = 0; h < 2; ++h) {
        // The second hand is the first one reflected about the vertical centre line: its anchor x
        // becomes kDesignW - x, and sx = -1 mirrors each picture about its centred anchor.
        const Vec anchor = h ? Vec{kDesignW - kSpaHandAnchor.x, kSpaHandAnchor.y} : kSpaHandAnchor;
        const float sx = h ? -1.0f : 1.0f;
        drawSprite(cv, {assets::spa::kHandShadow, anchor, {0.5f, 0.5f}, sx});
        drawSprite(cv, {assets::spa::kHand, anchor, {0.5f, 0.5f}, sx});
        drawSprite(cv, {assets::spa::kHandDirt, anchor, {0.5f, 0.5f}, sx});
        // The mask goes on the second hand only, so one mock-up shows a hand with it and a hand
        // without it.
        if (h == 1) drawSprite(cv, {assets::spa::kMask, anchor, {0.5f, 0.5f}, sx});
        drawSprite(cv, {assets::spa::kCream, anchor + Vec{40 * sx, 70}});
        for (int f = 0; f < 5; ++f) {
            const Vec n = kSpaNailPoints[f];
            // Layers are stacked in rising order. Picture names count fingers from 1, while
            // kSpaNailPoints is indexed from 0.
            for (int k = 1; k <= 3; ++k)
                drawSprite(cv, {formatName(assets::spa::kNailLayers.format, f + 1, k),
                                h ? Vec{kDesignW - n.x, n.y} : n,
                                {0.5f, 0.5f},
                                sx});
        }
    }
    for (Vec b :
         {Vec{44.4f, 704.68f}, Vec{181.2f, 822.99f}, Vec{223.2f, 395.94f}, Vec{170.4f, 353.13f}})
        drawSprite(cv, {assets::spa::kBubble, b});
    drawSprite(cv, {assets::spa::kDrop, {600, 480}, {0.5f, 1}});
    drawSprite(cv, {assets::spa::kRoundHint, {253.2f, 837.63f}});
    drawSprite(cv, {assets::spa::kHandHint, {560, 430}, {0, 1}});
    drawSprite(cv, {assets::spa::kBottomPanel, {384, -130}, {0.5f, 0}});
    // Heights above the bottom panel's lower edge, which sits at y = -130; subtracting 130 turns
    // them into view coordinates.
    drawSprite(cv, {assets::spa::kSoapDish, {528, 183 - 130}});
    drawSprite(cv, {assets::spa::kPanelTube, {201, 182 - 130}});
    drawSprite(cv, {assets::spa::kPanelSoap, {529, 201.5f - 130}});
    drawSprite(cv, {assets::spa::kUseShower, {470, 640}});
    drawSprite(cv, {assets::spa::kNextButton, {708, 994}});
    settingsGear(cv);
}

// Checks the nail mapping by eye: the editor's nail rectangle and its centre go through
// decorNailToView for each of the ten nails and are drawn in red over the scene.
void decorNails(Canvas& cv) {
    for (int i = 0; i < 10; ++i) {
        const Vec c = decorNailToView(i, {kEditorNailRect.x + kEditorNailRect.w / 2,
                                          kEditorNailRect.y + kEditorNailRect.h / 2});
        fill(cv, circle(c, 2.5f), pal::red);
        // Starts at the lower left corner, which is also the last entry of `corners`, so the four
        // segments close the outline.
        Vec prev = decorNailToView(i, {kEditorNailRect.x, kEditorNailRect.y});
        const Vec corners[4] = {
            {kEditorNailRect.x + kEditorNailRect.w, kEditorNailRect.y},
            {kEditorNailRect.x + kEditorNailRect.w, kEditorNailRect.y + kEditorNailRect.h},
            {kEditorNailRect.x, kEditorNailRect.y + kEditorNailRect.h},
            {kEditorNailRect.x, kEditorNailRect.y}};
        for (Vec k : corners) {
            const Vec p = decorNailToView(i, k);
            fill(cv, capsule(prev, p, 0.5f), withAlpha(pal::red, 0.7f));
            prev = p;
        }
    }
}

// With art = 0 the nails are a nail set with its separate top layer; any other value picks that
// nail art, which is drawn without a top layer.
void decor(Canvas& cv, int art) {
    drawSprite(cv, {formatName(assets::decor::kBackgrounds.format, 1), {384, 512}});
    drawSprite(cv, {assets::decor::kMat, kMatPos});
    // The anchors put the right edge of this hand and the left edge of the mirrored one on the
    // same point, so the two meet there.
    drawSprite(cv, {assets::decor::kHand, kDecorHandPos, {1, 0.7f}});
    drawSprite(cv, {assets::decor::kHand, kDecorHandPos, {0, 0.7f}, 1, 1, 0, 1, true});
    const std::string nails = art ? formatName(assets::decor::kNailArts.format, art)
                                  : formatName(assets::decor::kNailSets.format, 1);
    drawSprite(cv, {nails, kDecorNailSetPos});
    drawSprite(cv, {nails,
                    {kDesignW - kDecorNailSetPos.x, kDecorNailSetPos.y},
                    {0.5f, 0.5f},
                    1,
                    1,
                    0,
                    1,
                    true});
    if (!art) {
        drawSprite(cv, {formatName(assets::decor::kNailSetTops.format, 1), kDecorNailSetPos});
        drawSprite(cv, {formatName(assets::decor::kNailSetTops.format, 1),
                        {kDesignW - kDecorNailSetPos.x, kDecorNailSetPos.y},
                        {0.5f, 0.5f},
                        1,
                        1,
                        0,
                        1,
                        true});
    }
    drawSprite(cv, {formatName(assets::decor::kOverlays.format, 1), kOverlay3Pos});
    drawSprite(cv, {formatName(assets::decor::kDecorations.format, 1), kDecorationDrops[0]});
    drawSprite(cv, {formatName(assets::decor::kDecorations.format, 2), kDecorationDrops[1]});
    panels(cv, false);
    // The anchor is the spot within the hint picture that must land on the mapped nail point;
    // another hint picture would need its own fractions.
    drawSprite(cv, {assets::decor::kTapHint, decorNailToView(2, {384, 612}), {0.695f, 0.047f}});
    drawSprite(cv, {assets::decor::kAdStrip, {384, -130}, {0.5f, 1}});
    settingsGear(cv);
    // Comes last so that no sprite hides the markers.
    decorNails(cv);
}

void zoom(Canvas& cv) {
    drawSprite(cv, {assets::editor::kBackground, {384, 512}});
    drawSprite(cv, {assets::editor::kPillow, {384, 512}});
    drawSprite(cv, {assets::editor::kFinger, kEditorFingerPos});
    drawSprite(cv, {formatName(assets::editor::kNails.format, 2), kEditorNailAnchor, {0.5f, 0}});
    // The pattern is clipped by the nail picture, which shares its anchor and position, so it
    // shows only on the nail. The gloss has to follow, or the pattern would cover it.
    drawSprite(
        cv, {formatName(assets::editor::kItemPictures.format, 3, 5), kEditorNailAnchor, {0.5f, 0}},
        {0, 0}, formatName(assets::editor::kNails.format, 2));
    drawSprite(cv,
               {formatName(assets::editor::kNailGlosses.format, 2), kEditorNailAnchor, {0.5f, 0}});
    drawSprite(cv, {formatName(assets::editor::kItemPictures.format, 4, 1), kStickerPos});
    const Sprite panel{assets::editor::kStickerPanel, kStickerPanelPos};
    drawSprite(cv, panel);
    const Vec po = lowerLeft(panel), ps = size(panel.name);
    // Entries are centred across the panel, with offsets counted from its middle height.
    for (int e = 0; e < 7; ++e)
        drawSprite(cv, {kStickerEntryNames[e], {ps.x / 2, ps.y / 2 + kStickerPanelOffsets[e]}}, po);
    drawSprite(cv,
               {formatName(assets::editor::kItemPictures.format, 4, 1),
                {ps.x / 2, ps.y / 2},
                {0.5f, 0.5f},
                0.2f,
                0.2f},
               po);
    panels(cv, true);
    drawSprite(cv, {assets::editor::kCloseEditor, {80, 1024 - 230 + 130}});
    drawSprite(cv, {assets::editor::kApplyAll, {80, 1024 - 80 + 130}});
    settingsGear(cv);
}

// The exit popup is drawn straight into the title view and squashed once with it. The other popup
// gets an additional squash of its own over the decoration view.
void popup(Canvas& cv, bool exitPopup) {
    if (exitPopup) {
        title(cv);
        const Sprite frame{assets::popups::kExitFrame, {384, 512}};
        drawSprite(cv, frame);
        drawSprite(cv, {assets::popups::kExitNo, kExitPopupButtonPos[1]}, lowerLeft(frame));
        drawSprite(cv, {assets::popups::kExitYes, kExitPopupButtonPos[0]}, lowerLeft(frame));
        return;
    }
    decor(cv, 0);
    // the popup squashes itself once more about the centre: draw it into its own canvas
    Canvas layer = screen();
    const Sprite frame{assets::popups::kFrame, {384, 512}};
    drawSprite(layer, frame);
    drawSprite(layer, {assets::popups::kYes, kPopupButtonPos[0]}, lowerLeft(frame));
    drawSprite(layer, {assets::popups::kNo, kPopupButtonPos[1]}, lowerLeft(frame));
    TextStyle st;
    st.size = 50;
    st.fill = Color{166 / 255.0f, 0, 69 / 255.0f, 1};
    st.outline.a = 0;
    st.shadow = false;
    drawText(layer, "Do you want to leave it?", lowerLeft(frame) + Vec{382.5f, 310.5f}, st);
    drawText(layer, "Changes will discarded.", lowerLeft(frame) + Vec{382.5f, 211.5f}, st);
    const Canvas squashed = squash(layer);
    // Puts the 1024-high result back at y 0..1024 of a tall canvas, centred on 512. With main's
    // squash the popup is scaled by 0.64 in all: y = 1152 goes to 1024 and then to 921.6.
    Canvas placed(Size{768, 1280}, Vec{0, -128});
    placed.draw(squashed, Vec{0, 0});
    cv.draw(placed, cv.origin());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(
            stderr,
            "usage: %s sheet|title|spa|decor|art|zoom|popup|exit PACK OUT.png FONT [PREFIX]\n",
            argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    packDir = argv[2];
    const std::string out = argv[3];
    std::string error;
    loadLabelFont(argv[4], error);
    Bytes png;
    if (mode == "sheet") {
        const std::string prefix = argc > 5 ? argv[5] : "";
        std::vector<Asset> list;
        for (const Asset& a : assetTable())
            if ((a.kind == Kind::Png || a.kind == Kind::Jpg) &&
                a.name.compare(0, prefix.size(), prefix) == 0)
                list.push_back(a);
        // Rounds the row count up: 17 pictures give (17 + 7) / 8 = 3 rows.
        const int cell = 160, cols = 8, rows = int(list.size() + cols - 1) / cols;
        Canvas sheet(Size{cols * cell, rows * cell});
        for (size_t k = 0; k < list.size(); ++k) {
            const Picture& p = pic(list[k].name);
            const int cx = int(k % cols) * cell, cy = int(k / cols) * cell;
            // Shrinks to fit 136 of the cell's 160 pixels but never enlarges: a picture 272 wide
            // gets 0.5, one 50 wide stays at 1.
            const float s = std::min(1.0f, (cell - 24.0f) / std::max(p.w, p.h));
            for (int j = 0; j < cell; ++j)
                for (int i = 0; i < cell; ++i) {
                    // A checkerboard of 10-pixel squares makes transparent areas visible.
                    const bool dark = ((i / 10) + (j / 10)) & 1;
                    sheet.blend(cx + i, cy + j, dark ? hex(0xd8d8d8) : hex(0xf4f4f4), 1);
                    // Maps the cell pixel back to picture units. The picture is centred on row 74
                    // rather than 80, which leaves room for the label beneath it.
                    const float u = (i - cell / 2.0f) / s + p.w / 2.0f,
                                v = (cell - 12 - j - (cell - 12) / 2.0f) / s + p.h / 2.0f;
                    if (u < 0 || v < 0 || u >= p.w || v >= p.h) continue;
                    const Color c = sample(p, u, v);
                    if (c.a > 0) sheet.blend(cx + i, cy + j, c, 1);
                }
            TextStyle st;
            st.size = 11;
            st.fill = pal::ink;
            st.outline.a = 0;
            st.shadow = false;
            st.maxWidth = cell - 6;
            // Cells count downwards but text is placed with y up. With 3 rows the first cell's
            // label is at 480 - 0 - 160 + 7 = 327, 7 above that cell's lower edge.
            drawText(sheet, list[k].name, Vec{cx + cell / 2.0f, float(rows * cell - cy - cell + 7)},
                     st);
        }
        encodePng(sheet, png);
        std::printf("%zu pictures\n", list.size());
    } else {
        Canvas view = screen();
        if (mode == "title")
            title(view);
        else if (mode == "spa")
            spa(view);
        else if (mode == "decor")
            decor(view, 0);
        else if (mode == "art")
            decor(view, 3);
        else if (mode == "zoom")
            zoom(view);
        else if (mode == "popup")
            popup(view, false);
        else if (mode == "exit")
            popup(view, true);
        encodePng(mode == "decor-flat" ? view : squash(view), png);
    }
    return writeFile(out, png) ? 0 : 1;
}
