// The zoom editor's undo history: every change of the nail's design is one step that can be
// taken back exactly and applied again.
//
// A step holds the design before and after it (pattern, stickers with their tags, the selected
// sticker, the next sticker tag) and, when it painted, the canvas tiles it changed. Tiles are
// kTile x kTile pixels, run-length packed. A step keeps ONE copy of each of its tiles: the
// canvas's pixels on the other side of the step (before it while it is done, after it while it
// is undone), so undo and redo both exchange the kept tiles with the canvas.
//
// The history keeps the last kMaxSteps steps of one editor session; a new step after an undo
// drops the steps that could have been redone.
#pragma once

#include "engine/math.h"
#include "game/decoration/nail_store.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

// One sticker of the design: its record, its tag in the editor and the tags its state lives in.
struct DesignStiker {
    int tag = 0;
    StikerManage record;
    int pinTag = 0;  // panel entry 0's tag (pinned, unpinned, never touched)
    int bodyTag = 0; // the sticker picture's tag (resting, or never touched)
};

struct Design {
    int pattern = -1;                  // pattern item index, -1 for none
    std::string patternPicture;        // what the pattern sprite holds (also while it is off)
    std::vector<DesignStiker> stikers; // in tag order
    int nextStikerTag = 0;
    int selectedTag = -1; // the sticker whose panel shows, -1 for none

    // Equal but for the selection and the tags that only say where a touch left a sticker:
    // choosing a sticker is no change of the design.
    bool sameDesignAs(const Design& other) const;
};

// Pixels of some tiles of a canvas (premultiplied RGBA, bottom row first, as a render target
// stores them).
class PaintTiles {
public:
    static constexpr int kTile = 32;

    bool empty() const { return tiles_.empty(); }
    size_t tileCount() const { return tiles_.size(); }
    // Bytes held, for the history's memory figure.
    size_t bytes() const;
    // Keeps, as they are in `canvas` now, the tiles that meet `rect` (canvas pixels) and are
    // not kept yet: call it before painting there.
    void keep(const engine::Texture& canvas, engine::Rect rect);
    // Exchanges the kept pixels with the canvas's.
    void swapWith(engine::Texture& canvas);
    // Ends recording: the record of which tiles are kept is dropped.
    void seal();

private:
    struct Tile {
        int x, y, w, h;               // in canvas pixels
        std::vector<uint32_t> packed; // w * h raw pixels, or fewer words of (count, pixel) runs
    };
    static void pack(const engine::Texture& canvas, const Tile& at, std::vector<uint32_t>& out);
    static void unpack(const Tile& tile, engine::Texture& canvas);

    std::vector<Tile> tiles_;
    std::vector<bool> kept_; // per tile of the canvas, while recording
    int columns_ = 0;
};

struct EditStep {
    Design before, after;
    PaintTiles paint;
};

class EditHistory {
public:
    static constexpr size_t kMaxSteps = 50;

    // Adds a step after the current one, dropping those that could have been redone and, past
    // kMaxSteps, the oldest.
    void push(EditStep step);
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // The step to take back (canUndo) or to apply again (canRedo); the caller does it.
    EditStep& undo();
    EditStep& redo();
    void clear();
    size_t size() const { return steps_.size(); }
    // Bytes of paint held by all steps.
    size_t paintBytes() const;

private:
    std::deque<EditStep> steps_;
    size_t done_ = 0; // steps_[0, done_) are done, the rest undone
};
