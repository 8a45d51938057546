// Shared fixtures of the media tests: a scratch folder, captured log lines, tiny pictures.
#pragma once

#include "tests/support/engine_support.h"

#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/ref.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace media_test {

// A fresh engine and a fresh folder, removed at the end, as the asset search path; log lines are
// captured instead of printed.
class Scratch : public test_support::FreshEngine {
protected:
    void SetUp() override {
        FreshEngine::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "media-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
        engine::setLogSink([this](std::string_view tag, std::string_view line) {
            logs.push_back(std::string(tag) + ": " + std::string(line));
        });
        engine::setAssetSearchPath({dir});
    }
    void TearDown() override {
        FreshEngine::TearDown();
        std::filesystem::remove_all(dir);
    }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir + name, std::ios::binary) << bytes;
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Log lines mentioning `needle`.
    size_t logsWith(const std::string& needle) const {
        size_t n = 0;
        for (const std::string& l : logs) n += l.find(needle) != std::string::npos;
        return n;
    }

    std::string dir;
    std::vector<std::string> logs;
};

// PNG bytes of a w x h picture of one straight colour.
inline std::vector<uint8_t> solidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    engine::Image img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) {
        img.rgba.insert(img.rgba.end(),
                        {uint8_t(r * a / 255), uint8_t(g * a / 255), uint8_t(b * a / 255), a});
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::encodePng(img, true, out, error)) << error;
    return out;
}

} // namespace media_test
