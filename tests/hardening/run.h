// Runs the real game (`nailspa` with the generated asset pack) as a child process in a scratch
// folder of its own, with an asset folder that can have single files replaced.
#pragma once

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hardening {

namespace fs = std::filesystem;

using Outcome = test_support::ChildOutcome;
using test_support::readText;
using test_support::writeText;
// Occurrences of `what` in `text`.
size_t count(const std::string& text, const std::string& what);

class Scratch {
public:
    // A fresh folder under the test temp folder; `assets/` links every file of the pack.
    explicit Scratch(const std::string& name);
    ~Scratch();

    fs::path path(const std::string& name) const { return dir_ / name; }
    fs::path assets() const { return dir_ / "assets"; }
    fs::path writable() const { return dir_ / "data"; }
    // The pack's own copy of an asset.
    static fs::path packFile(const std::string& name);
    // Puts `bytes` in place of the asset `name` (the pack's file stays untouched).
    void replaceAsset(const std::string& name, const std::string& bytes);

    // nailspa --headless --no-host --trace --assets A --writable W ARGS, in the folder.
    Outcome run(std::vector<std::string> args) const;
    // The same with `script` written to play.script and passed with --script.
    Outcome play(const std::string& script, std::vector<std::string> args = {}) const;

    void keep() { keep_ = true; }

private:
    fs::path dir_;
    bool keep_ = false;
};

// Scripts shared by the tests (design units, seed 1).
extern const char* const kToSpa;        // title -> spa, then a dump of the spa ("end.txt")
extern const char* const kToDecoration; // title -> spa's next button -> decoration view

} // namespace hardening
