// loadSkin and the engine binding, against a stand-in engine that records
// what it is handed.
#include "platform/dynamic_library.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "skin/catalogue.h"
#include "skin/load_skin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// A file's bytes: the stand-in engines stand for the carried image here.
std::vector<unsigned char> fileBytes(const std::string& path)
{
    // Reads the whole file as bytes. If the file can't be opened, the stream reads nothing and the
    // vector comes back empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<unsigned char>& testEngineImage()
{
    // This is a function-local static, so the image is read once on first use and the same vector
    // is returned to every later caller in the process.
    static const auto bytes = fileBytes(std::string(SKIN_TEST_ENGINE_DIR) + "/SkinH_EL.dll");
    return bytes;
}

skin::core::EnginePlaces placesIn(const std::string& runDirectory, std::optional<std::string> installed = {},
                                  bool mayWrite = false)
{
    // The fields go in the order run directory, installed place, may-write. With the defaults
    // there is no installed place and nothing may be written.
    return {runDirectory, std::move(installed), mayWrite};
}

struct Recorded {
    platform::DynamicLibrary lib;
    Recorded() { lib.open(std::string(SKIN_TEST_ENGINE_DIR) + "/SkinH_EL.dll"); }
    template <typename F>
    F fn(const char* name) const
    {
        // The export is looked up again on every query. F must match that export's signature in
        // test_engine.cpp.
        return reinterpret_cast<F>(lib.resolve(name));
    }
    int calls() const { return fn<int (*)()>("TestEngine_Calls")(); }
    const unsigned char* data() const { return fn<const unsigned char* (*)()>("TestEngine_Data")(); }
    int length() const { return fn<int (*)()>("TestEngine_Length")(); }
    std::span<const unsigned char> bytes() const
    {
        return {fn<const unsigned char* (*)()>("TestEngine_Bytes")(), fn<std::size_t (*)()>("TestEngine_ByteCount")()};
    }
    const char* password() const { return fn<const char* (*)()>("TestEngine_Password")(); }
    int arg(int i) const { return fn<int (*)(int)>("TestEngine_Arg")(i); }
};

class LoadSkin : public ::testing::Test {
protected:
    // Every fixture binds with the test engine folder as its run directory, no installed place and
    // no writing, and carries the test engine's bytes as the image to write out.
    LoadSkin()
        : binding(placesIn(SKIN_TEST_ENGINE_DIR), testEngineImage())
    {
    }
    void load(std::int32_t number)
    {
        // loadSkinWith gets two callbacks. The first counts how often the engine is ensured. The
        // second hands back this fixture's bound entry point, so the tests see both without
        // touching the program-wide binding.
        skin::detail::loadSkinWith(
            number, [this] { ++ensured; }, [this] { return binding.entryPoint(); });
    }
    skin::EngineBinding binding;
    Recorded recorded;
    int ensured = 0;
};

} // namespace

TEST_F(LoadSkin, HandsTheEngineACopyOfSkin25)
{
    ASSERT_TRUE(recorded.lib.isOpen());
    const int before = recorded.calls();
    load(25);
    EXPECT_EQ(ensured, 1) << "the engine is written out first";
    ASSERT_EQ(recorded.calls(), before + 1);
    const auto entry = skin::catalogueEntry(25);
    // length() is the number passed in, and bytes() is the copy taken from it. Both must equal the
    // catalogue block for 25.
    ASSERT_EQ(recorded.length(), static_cast<int>(entry.size()));
    ASSERT_EQ(recorded.bytes().size(), entry.size());
    EXPECT_EQ(std::memcmp(recorded.bytes().data(), entry.data(), entry.size()), 0);
    // The copied block must begin with the four bytes ".SHE".
    EXPECT_EQ(std::memcmp(recorded.bytes().data(), ".SHE", 4), 0);
    EXPECT_NE(recorded.data(), entry.data()) << "a working copy, not the catalogue block itself";
    ASSERT_NE(recorded.password(), nullptr);
    // The password must be a real, non-null empty string, and all three trailing integers must be
    // zero.
    EXPECT_STREQ(recorded.password(), "");
    EXPECT_EQ(recorded.arg(0), 0);
    EXPECT_EQ(recorded.arg(1), 0);
    EXPECT_EQ(recorded.arg(2), 0);
}

TEST_F(LoadSkin, OutOfRangeNumbersHandTheEngineNoData)
{
    // 0 and 34 sit just outside 1..33, while -1 and 2147483647 probe the sign and the top of the
    // int32 range.
    for (std::int32_t number : {0, 34, -1, 2147483647}) {
        const int before = recorded.calls();
        load(number);
        // Even for an out-of-range number the engine is still called exactly once, but with a null
        // pointer and zero length.
        ASSERT_EQ(recorded.calls(), before + 1) << number;
        EXPECT_EQ(recorded.data(), nullptr) << number;
        EXPECT_EQ(recorded.length(), 0) << number;
    }
}

TEST_F(LoadSkin, EveryCatalogueNumberFindsItsOwnBlock)
{
    // Each valid number is loaded in turn and compared with its own block. If the table were
    // shifted, the first wrong number would show as a length or byte mismatch.
    for (int n = 1; n <= 33; ++n) {
        load(n);
        const auto entry = skin::catalogueEntry(n);
        ASSERT_FALSE(entry.empty()) << n;
        EXPECT_EQ(recorded.length(), static_cast<int>(entry.size())) << n;
        EXPECT_EQ(std::memcmp(recorded.bytes().data(), entry.data(), entry.size()), 0) << n;
    }
}

TEST(SkinCatalogue, HoldsTheCommittedSkinFilesInOrder)
{
    // Each catalogue entry, 1 through kCatalogueSize, must equal the file Skin<n>.she under
    // assets/skins byte for byte.
    for (int n = 1; n <= skin::kCatalogueSize; ++n) {
        std::ifstream in(std::string(COVER_SOURCE_DIR) + "/assets/skins/Skin" + std::to_string(n) + ".she",
                         std::ios::binary);
        const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
        const auto entry = skin::catalogueEntry(n);
        // The size is asserted first so that std::equal below never reads past the end of the
        // file's bytes.
        ASSERT_EQ(entry.size(), file.size()) << n;
        EXPECT_TRUE(std::equal(entry.begin(), entry.end(), file.begin())) << n;
    }
    // Both neighbours of the valid range give empty spans.
    EXPECT_TRUE(skin::catalogueEntry(0).empty());
    EXPECT_TRUE(skin::catalogueEntry(34).empty());
}

TEST_F(LoadSkin, TheEntryPointIsBoundOnceAndKept)
{
    // The entry point is taken before any load. It must be the same pointer after two loads, so
    // binding happens once and is then kept.
    const auto first = binding.entryPoint();
    load(1);
    load(2);
    EXPECT_EQ(binding.entryPoint(), first);
}

// An installed copy with its engine in its library folder uses that one, by
// its path, and writes nothing next to itself.
TEST_F(LoadSkin, FindsTheInstalledEngineAndWritesNothing)
{
    // The fresh folder name carries the process id, so separate runs at the same time don't share
    // it.
    const std::string empty = std::filesystem::temp_directory_path() / ("skin_no_engine_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // The run directory holds no engine and writing is allowed, so the emptiness check below shows
    // that the installed copy was preferred rather than that writing was impossible.
    skin::EngineBinding installed(placesIn(empty, SKIN_TEST_ENGINE_DIR, true), testEngineImage());
    const int before = recorded.calls();
    installed.entryPoint()(nullptr, 0, "", 0, 0, 0);
    EXPECT_EQ(recorded.calls(), before + 1) << "the installed engine (already mapped) was bound";
    EXPECT_EQ(installed.source(), skin::core::EngineSource::Installed);
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    std::filesystem::remove_all(empty);
}

// Without any engine in the process (a death test runs in a fresh one),
// nothing to load or a library without the entry point is fatal.
TEST(EngineBindingDeathTest, NothingToLoadOrNoEntryPointIsFatal)
{
    // In the threadsafe style, gtest runs each death statement by re-executing the test binary for
    // this test alone. The child therefore has no engine already loaded by the fixture tests
    // above.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Inside the child, a fatal error prints its GBK message as UTF-8 and exits with -1, which is
    // seen as code 255. A binding that succeeds exits with 0 and so fails the check.
    const auto bindIn = [](const skin::core::EnginePlaces& places, const std::vector<unsigned char>& image) {
        platform::setFatalErrorHandler([](const std::string& m) {
            std::fprintf(stderr, "fatal: %s\n", platform::gbkToUtf8(m).c_str());
            std::_Exit(-1);
        });
        skin::EngineBinding(places, image).entryPoint();
        std::_Exit(0);
    };
    // All three cases expect the same message, naming the library and the entry point
    // SkinH_AttachRes.
    const char* want = "fatal: 无法找到指定DLL库文件“SkinH_EL.dll”中的输出命令“SkinH_AttachRes”";
    // Missing, and the folder can't be written to.
    EXPECT_EXIT(bindIn(placesIn("/nonexistent/folder", {}, true), testEngineImage()), ::testing::ExitedWithCode(255),
                want);
    // No run directory at all: nothing is tried.
    EXPECT_EXIT(bindIn(skin::core::EnginePlaces{std::nullopt, SKIN_TEST_ENGINE_DIR, false}, testEngineImage()),
                ::testing::ExitedWithCode(255), want);
    // This library lacks the export, and its own bytes are carried as the image, so writing it out
    // cannot supply the export either.
    const auto noEntry = fileBytes(std::string(SKIN_NO_ENTRY_DIR) + "/SkinH_EL.dll");
    EXPECT_EXIT(bindIn(placesIn(SKIN_NO_ENTRY_DIR), noEntry), ::testing::ExitedWithCode(255), want);
}
