#include "engine/files.h"
#include "engine/settings.h"

#include "media_test_support.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <unistd.h>

using namespace engine;
using media_test::Scratch;

using Files = Scratch;

TEST_F(Files, WritableDirectoryIsCreatedAndEndsWithSeparator) {
    // Neither a nor a/b exists yet, so success means that parent folders are created too. The
    // argument has no final slash, while the getter must return one.
    ASSERT_TRUE(setWritableDirectory(dir + "a/b"));
    EXPECT_EQ(writableDirectory(), dir + "a/b/");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "a/b"));

    write("plain", "x");
    EXPECT_FALSE(setWritableDirectory(dir + "plain/sub")); // a file is in the way
    EXPECT_EQ(writableDirectory(), dir + "a/b/");          // unchanged
    EXPECT_EQ(logsWith("plain/sub"), 1u);
}

TEST_F(Files, ExistsRemoveAndRead) {
    write("f.txt", "hello");
    EXPECT_TRUE(fileExists(dir + "f.txt"));
    EXPECT_FALSE(fileExists(dir)); // a folder is not a file
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readFile(dir + "f.txt", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");

    EXPECT_TRUE(removeFile(dir + "f.txt"));
    EXPECT_FALSE(fileExists(dir + "f.txt"));
    EXPECT_FALSE(removeFile(dir + "f.txt"));
    // The buffer still holds "hello" from the first read, so the check after this shows that a
    // failed read also empties its output.
    EXPECT_FALSE(readFile(dir + "f.txt", bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(Files, SearchPathOrderAndAbsolutePaths) {
    std::filesystem::create_directories(dir + "first");
    std::filesystem::create_directories(dir + "second");
    std::ofstream(dir + "second/a.png") << "2";
    std::ofstream(dir + "second/b.png") << "2";
    std::ofstream(dir + "first/b.png") << "1";
    // One folder comes without a final slash and one with it. Both must be joined to the file name
    // by exactly one slash.
    setAssetSearchPath({dir + "first", dir + "second/"});

    EXPECT_EQ(fullPathForFile("a.png"), dir + "second/a.png");
    EXPECT_EQ(fullPathForFile("b.png"), dir + "first/b.png"); // earlier folder wins
    EXPECT_EQ(fullPathForFile("missing.png"), "");
    EXPECT_EQ(fullPathForFile(dir + "second/a.png"), dir + "second/a.png");
    EXPECT_EQ(fullPathForFile("first"), ""); // folders are not files
}

// What a durable write syncs, and when: the temporary while the target still holds the old
// bytes, then the folder once the target holds the new ones. A write without them can leave an
// empty file, or the old one, after a power cut.
class DurableWrite : public Scratch {
protected:
    struct Synced {
        std::string path;   // what the synced descriptor refers to
        std::string target; // the target's bytes at that moment ("-" when absent)
    };
    // Records every sync; `fail(n, path)` gives the errno to fail sync n (of `path`) with, or 0.
    void watch(const std::string& target, std::function<int(size_t, const std::string&)> fail) {
        setSyncFunction([this, target, fail](int fd) {
            char link[4096] = {};
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(self.c_str(), link, sizeof link - 1);
            const std::string path = n > 0 ? std::string(link, size_t(n)) : "?";
            std::vector<unsigned char> bytes;
            synced.push_back({path, readFile(target, bytes)
                                        ? std::string(bytes.begin(), bytes.end())
                                        : std::string("-")});
            if (const int error = fail ? fail(synced.size() - 1, path) : 0) {
                errno = error;
                return -1;
            }
            return 0;
        });
    }
    std::string real(const std::string& name) const {
        return (std::filesystem::canonical(dir) / name).string();
    }
    std::vector<Synced> synced;
};

TEST_F(DurableWrite, SyncsTheTemporaryBeforeTheRenameAndTheFolderAfterIt) {
    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> write; // "new" over "old"
        std::string onDisk;                                 // what the target holds then
    };
    const Case cases[] = {
        {"replaceFile",
         [](const std::string& path) {
             std::string failed, reason;
             return replaceFile(path, path + ".tmp", "new", 3, true, failed, reason);
         },
         "new"},
        {"settings",
         [](const std::string& path) {
             Settings s(path);
             s.setInt("new", 1);
             return s.flush();
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "f.xml";
        write("f.xml", "old");
        synced.clear();
        watch(path, nullptr);
        ASSERT_TRUE(c.write(path));
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(readFile(path, bytes));
        const std::string now(bytes.begin(), bytes.end());
        if (!c.onDisk.empty()) {
            EXPECT_EQ(now, c.onDisk);
        }
        ASSERT_EQ(synced.size(), 2u);
        EXPECT_EQ(synced[0].path, real("f.xml.tmp"));
        EXPECT_EQ(synced[0].target, "old"); // before the rename
        EXPECT_EQ(synced[1].path, std::filesystem::canonical(dir).string());
        EXPECT_EQ(synced[1].target, now); // after it
    }
}

// A sync that fails is a failed write, told as such; the old file is kept when the temporary's
// sync fails. A file system that cannot sync folders (EINVAL) is no failure.
TEST_F(DurableWrite, AFailedSyncIsAFailedWrite) {
    struct Case {
        const char* what;
        size_t failing; // which sync fails: 0 the temporary, 1 the folder
        int error;
        bool written;
        const char* target; // afterwards
        const char* reason;
    };
    const Case cases[] = {
        {"temporary, EIO", 0, EIO, false, "old", "Input/output error"},
        {"temporary, ENOSPC", 0, ENOSPC, false, "old", "No space left"},
        {"folder, EIO", 1, EIO, false, "new", "folder not synced: Input/output error"},
        {"folder, EINVAL", 1, EINVAL, true, "new", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "f.bin";
        write("f.bin", "old");
        synced.clear();
        watch(path, [&](size_t n, const std::string&) { return n == c.failing ? c.error : 0; });
        std::string failed, reason;
        EXPECT_EQ(replaceFile(path, path + ".tmp", "new", 3, true, failed, reason), c.written);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (!c.written) {
            EXPECT_EQ(failed, path);
        }
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(readFile(path, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.target);
        EXPECT_FALSE(fileExists(path + ".tmp"));
    }
    // A settings store that could not be synced says so.
    Settings s(dir + "settings.xml");
    s.setInt("a", 1);
    watch(dir + "settings.xml", [](size_t, const std::string&) { return EIO; });
    logs.clear();
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(logsWith("settings.xml"), 1u);
}

using SettingsStore = Scratch;

TEST_F(SettingsStore, TypedValuesSurviveFlushAndLoad) {
    Settings s(dir + "settings.xml");
    s.setFloat("AdScaleRatio", 1.0f);
    s.setFloat("third", 1.0f / 3.0f);
    // This lies below the smallest normal float, about 1.18e-38, so number handling that flushes
    // or rejects subnormals would lose it.
    s.setFloat("subnormal", 1e-40f);
    s.setFloat("infinite", -INFINITY);
    s.setInt("count", -42);
    s.setBool("on", true);
    // Markup characters and quotes need escaping. A raw carriage return would be turned into a
    // newline by an XML parser, and XML 1.0 cannot hold the control character 1 at all, so the
    // store has to encode these itself.
    s.setString("name", "a <b> & \"c\"\n\r\t\x01 é");
    // A parser that drops text made only of whitespace would return an empty string here.
    s.setString("blank", " \n ");
    ASSERT_TRUE(s.flush());
    // The temporary name must not outlive a successful flush.
    EXPECT_FALSE(fileExists(dir + "settings.xml.tmp"));

    Settings back(dir + "settings.xml");
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.size(), 8u);
    EXPECT_EQ(back.getFloat("AdScaleRatio"), 1.0f);
    EXPECT_EQ(back.getFloat("third"), 1.0f / 3.0f); // exact round trip
    EXPECT_EQ(back.getFloat("subnormal"), 1e-40f);
    EXPECT_EQ(back.getFloat("infinite"), -INFINITY);
    EXPECT_EQ(back.getInt("count"), -42);
    EXPECT_TRUE(back.getBool("on"));
    EXPECT_EQ(back.getString("name"), "a <b> & \"c\"\n\r\t\x01 é");
    EXPECT_EQ(back.getString("blank"), " \n ");
    // Absent keys and other types give the fallback.
    EXPECT_EQ(back.getFloat("count", 7.0f), 7.0f);
    EXPECT_EQ(back.getInt("missing", 3), 3);
}

TEST_F(SettingsStore, GlobalStoreFollowsTheWritableDirectory) {
    ASSERT_TRUE(setWritableDirectory(dir + "w"));
    settings().setFloat("AdScaleRatio", 0.5f);
    ASSERT_TRUE(settings().flush());
    EXPECT_TRUE(fileExists(dir + "w/" + kSettingsFileName));
    // The store is fetched again through settings() after each directory change. The new folder
    // has no settings file, so the value must disappear instead of leaking over from the old
    // folder.
    ASSERT_TRUE(setWritableDirectory(dir + "other"));
    EXPECT_FALSE(settings().contains("AdScaleRatio"));
    ASSERT_TRUE(setWritableDirectory(dir + "w"));
    EXPECT_EQ(settings().getFloat("AdScaleRatio"), 0.5f); // read back from its file
}

TEST_F(SettingsStore, CorruptFileStartsEmptyAndNextFlushRepairsIt) {
    // Each text breaks one rule. 99999999999 is above the int maximum of 2147483647, and 1e99 fits
    // a double but not a float, whose maximum is about 3.4e38.
    const char* bad[] = {
        "",                                                      // empty file
        "<settings><float key=\"x\">1.5</float>",                // truncated
        "\x89PNG\r\n garbage",                                   // not XML
        "<other/>",                                              // wrong root
        "<settings><float key=\"x\">one</float></settings>",     // malformed number
        "<settings><int key=\"x\">99999999999</int></settings>", // out of range
        "<settings><float key=\"x\">1e99</float></settings>",    // out of range
        "<settings><float>1</float></settings>",                 // no key
        "<settings><colour key=\"x\">1</colour></settings>",     // unknown type
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        write("settings.xml", std::string(text));
        logs.clear();
        Settings s(dir + "settings.xml");
        // A value set before the load must be gone afterwards: a failed load leaves the store
        // empty, not as it was.
        s.setFloat("stale", 1);
        EXPECT_FALSE(s.load());
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(logsWith("settings.xml"), 1u);

        s.setFloat("AdScaleRatio", 1.0f);
        ASSERT_TRUE(s.flush());
        Settings back(dir + "settings.xml");
        EXPECT_TRUE(back.load());
        EXPECT_EQ(back.getFloat("AdScaleRatio"), 1.0f);
    }
}

TEST_F(SettingsStore, MissingFileIsAnEmptyStoreAndUnwritableFolderFails) {
    Settings fresh(dir + "none.xml");
    // A missing file counts as success, unlike a damaged one, so a first run needs no special
    // handling.
    EXPECT_TRUE(fresh.load());
    EXPECT_EQ(fresh.size(), 0u);

    Settings s(dir + "no/such/folder/settings.xml");
    s.setInt("a", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(logsWith("no/such/folder"), 1u);

    // A write that cannot happen keeps the old file intact (a folder blocks the temporary file).
    Settings old(dir + "settings.xml");
    old.setInt("a", 1);
    ASSERT_TRUE(old.flush());
    std::filesystem::create_directories(dir + "settings.xml.tmp");
    old.setInt("a", 2);
    EXPECT_FALSE(old.flush());
    Settings back(dir + "settings.xml");
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.getInt("a"), 1);
}
