#include "game/decoration/nail_store.h"

#include "engine/files.h"
#include "engine/log.h"
#include "game/decoration/main_view.h"

namespace {
std::string nailPath(const char* file, int n) {
    return engine::writableDirectory() + engine::format(file, n);
}
} // namespace

std::string nailBackPartPath(int n) {
    return nailPath(kNailBackPartFile, n);
}
std::string nailPatternPath(int n) {
    return nailPath(kNailPatternFile, n);
}
std::string nailUpPartPath(int n) {
    return nailPath(kNailUpPartFile, n);
}

// A nail counts as designed when its back part exists; the other two are written with it, so
// they are removed without a check. Pattern indexes and sprites are the caller's to reset.
void MainView::removeOldNail() {
    int deleted = 0;
    for (int n = 0; n < kNails; ++n) {
        stikerRecords[size_t(n)].clear();
        const std::string back = nailBackPartPath(n);
        if (!engine::fileExists(back)) continue;
        engine::removeFile(back);
        engine::removeFile(nailPatternPath(n));
        engine::removeFile(nailUpPartPath(n));
        ++deleted;
        engine::logf("game", "FILE Deleted : %d", deleted);
    }
}
