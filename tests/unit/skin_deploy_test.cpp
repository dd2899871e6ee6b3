/*
 * Tests for putting an engine image on disk: `ensureEngineAt` writes it only when nothing of that
 * name exists, `replaceEngineAt` replaces a wrong entry, `openEngineFile` judges an existing
 * entry, `chooseEngine` picks where the engine comes from, and `engineInMemory` gives a sealed
 * descriptor. Each fixture test gets a fresh directory from `mkdtemp` and a 5000-byte image.
 * Several tests count directory entries afterwards, so that a leftover temporary file shows up.
 */
#include "skin/core/engine_deploy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace skin::core;
namespace fs = std::filesystem;

namespace {

class EngineDeploy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `mkdtemp` replaces the six X's in place, so `tmpl` then names the created directory; a
        // null result fails the setup before any test body runs.
        char tmpl[] = "/tmp/skin_deploy_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The byte is `i * 7` cut to eight bits, a repeating but non-constant pattern, so a
        // shifted, shortened or one-bit-off copy compares unequal.
        for (int i = 0; i < 5000; ++i)
            image.push_back(static_cast<std::uint8_t>(i * 7));
    }
    void TearDown() override
    {
        // Owner rights go back first: one test leaves the directory at owner read and exec only,
        // and `remove_all` could not unlink its entries without write permission.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path target() const { return fs::path(dir) / "SkinH_EL.dll"; }
    base::Bytes contents(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t entries() const
    {
        // Counts every entry, hidden names included, so a leftover temporary file shows as one
        // more than expected.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    std::string dir;
    base::Bytes image;
};

} // namespace

TEST_F(EngineDeploy, WritesTheExactImageWhenAbsent)
{
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Written);
    EXPECT_EQ(contents(target()), image);
    EXPECT_EQ(entries(), 1u) << "no temporary file left behind";
}

TEST_F(EngineDeploy, LeavesAnExistingFileAloneWhateverItHolds)
{
    {
        // The temporary stream is destroyed at the end of the block, so "old" is flushed before
        // the file's times are set.
        std::ofstream(target(), std::ios::binary) << "old";
    }
    // Back-date the file so that a rewrite would show in its time.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Sets both access and modification time to the same second; a rewrite would replace that
    // modification time with the current one.
    ASSERT_EQ(::utimensat(AT_FDCWD, target().c_str(), times, 0), 0);

    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Present);
    struct stat st;
    ASSERT_EQ(::stat(target().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(contents(target()), base::Bytes({'o', 'l', 'd'}));
}

TEST_F(EngineDeploy, ADirectoryOrADanglingLinkOfThatNameCountsAsPresent)
{
    fs::create_directory(target());
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Present);
    EXPECT_TRUE(fs::is_directory(target()));
    fs::remove(target());

    // The link points at a name that does not exist; the check below shows the deploy did not
    // create a file through it.
    fs::create_symlink(fs::path(dir) / "nowhere", target());
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Present);
    EXPECT_TRUE(fs::is_symlink(target()));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "nowhere"));
}

TEST_F(EngineDeploy, AnInterruptedWriteLeavesNothingUnderTheRealName)
{
    // Writes half of the image, then fails the way a full disk does.
    const WriteAll failMidway = [](int fd, base::ByteView bytes) {
        (void)!::write(fd, bytes.data(), bytes.size() / 2);
        return false;
    };
    EXPECT_EQ(ensureEngineAt(dir, image, failMidway), DeployResult::Failed);
    // `symlink_status` does not follow links, so even a dangling link left under the real name
    // would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target())));
    EXPECT_EQ(entries(), 0u) << "the partial temporary file is removed";

    // The next start writes the whole image.
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Written);
    EXPECT_EQ(contents(target()), image);
}

// Anyone who may write the folder can plant files there; none of them may
// keep the engine from being written. The names an earlier version used
// (process id and a counter) are planted for this process, as files and as
// links pointing elsewhere.
TEST_F(EngineDeploy, PlantedFilesUnderForeseeableTemporaryNamesChangeNothing)
{
    const fs::path elsewhere = fs::path(dir) / "elsewhere";
    // Even serials become links to the absent "elsewhere", odd serials become small files: 32 of
    // each.
    for (int serial = 0; serial < 64; ++serial) {
        const std::string old = ".SkinH_EL.dll." + std::to_string(::getpid()) + "." + std::to_string(serial) + ".tmp";
        if (serial % 2)
            std::ofstream(fs::path(dir) / old) << "planted";
        else
            fs::create_symlink(elsewhere, fs::path(dir) / old);
    }
    // Counted after planting, so the later check allows exactly one new entry, the engine itself.
    const std::size_t planted = entries();
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Written);
    EXPECT_EQ(contents(target()), image);
    EXPECT_TRUE(replaceEngineAt(dir, image));
    EXPECT_EQ(contents(target()), image);
    EXPECT_EQ(entries(), planted + 1) << "no temporary file left behind";
    // "elsewhere" was never created, so any entry there would come from a write that went through
    // a planted link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere))) << "a planted link was followed";
    struct stat st;
    ASSERT_EQ(::stat(target().c_str(), &st), 0);
    // Masked to the permission bits, so file-type bits in `st_mode` do not affect the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "readable by all, writable by its owner only";
}

TEST_F(EngineDeploy, FailsQuietlyInAReadOnlyOrMissingDirectory)
{
    // Runs before the root check, so a missing directory is also tested when running as root.
    EXPECT_EQ(ensureEngineAt(dir + "/missing", image), DeployResult::Failed);
    if (::geteuid() == 0)
        return; // root writes into read-only directories
    // Replaces all permissions: owner may list and enter but not create, and group and others get
    // nothing.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Failed);
    EXPECT_EQ(entries(), 0u);
}

// What counts as the engine: only a regular file of ours, writable by nobody
// else, with exactly the image's bytes. Nothing else is even opened.
TEST_F(EngineDeploy, OnlyAnExactTrustedCopyIsTheEngine)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        EngineFileState want;
    };
    const fs::path other = fs::path(dir) / "elsewhere";
    {
        // A full 5000-byte copy, used as the link target of the "link to an exact copy" case.
        std::ofstream(other, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 5000);
    }
    const auto write = [](const fs::path& p, base::ByteView bytes) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // Only "exact" expects `Same`; every other case must be refused with no descriptor left open.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, EngineFileState::Missing},
        {"exact", [&](const fs::path& p) { write(p, image); }, EngineFileState::Same},
        {"cut short", [&](const fs::path& p) { write(p, base::ByteView(image).first(4999)); },
         EngineFileState::Differs},
        {"longer",
         [&](const fs::path& p) {
             write(p, image);
             // Append mode adds one byte after the full image, giving 5001 bytes.
             std::ofstream(p, std::ios::app) << 'x';
         },
         EngineFileState::Differs},
        {"one byte off",
         [&](const fs::path& p) {
             auto b = image;
             // Flips the lowest bit of the middle byte, so size and every other byte still match.
             b[2500] ^= 1;
             write(p, b);
         },
         EngineFileState::Differs},
        {"others may write",
         [&](const fs::path& p) {
             write(p, image);
             fs::permissions(p, fs::perms::others_write, fs::perm_options::add);
         },
         EngineFileState::Differs},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, EngineFileState::Differs},
        {"link to an exact copy", [&](const fs::path& p) { fs::create_symlink(other, p); }, EngineFileState::Differs},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, EngineFileState::Differs},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Planted by another user (only root can make one here): its owner could
    // rewrite it after the comparison.
    if (::geteuid() == 0)
        all.push_back({"someone else's exact copy",
                       [&](const fs::path& p) {
                           write(p, image);
                           // Changing the owner to another user id needs root, which is why this
                           // case is only added under `geteuid() == 0`.
                           ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                       },
                       EngineFileState::Differs});
    for (const auto& c : all) {
        // Clears what the previous case left, whether file, link, FIFO or directory; on a link,
        // only the link is removed.
        fs::remove_all(target());
        c.plant(target());
        const EngineFile found = openEngineFile(target(), image);
        EXPECT_EQ(found.state, c.want) << c.name;
        EXPECT_EQ(found.fd.valid(), c.want == EngineFileState::Same) << c.name;
    }
}

TEST_F(EngineDeploy, AWrongEntryIsReplacedButADirectoryStays)
{
    const fs::path elsewhere = fs::path(dir) / "elsewhere";
    {
        std::ofstream(elsewhere) << "someone else's";
    }
    fs::create_symlink(elsewhere, target());
    EXPECT_TRUE(replaceEngineAt(dir, image));
    // `symlink_status` shows the link itself was replaced by a regular file, not written through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target())));
    EXPECT_EQ(contents(target()), image);
    EXPECT_EQ(contents(elsewhere), base::Bytes({'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e', 'l', 's', 'e', '\'', 's'}))
        << "the link's target is untouched";

    fs::remove(target());
    fs::create_directory(target());
    // A directory under the engine's name is not replaced, and the call reports false.
    EXPECT_FALSE(replaceEngineAt(dir, image));
    EXPECT_TRUE(fs::is_directory(target()));
    // The two entries are "elsewhere" and the directory.
    EXPECT_EQ(entries(), 2u) << "no temporary file left behind";
}

TEST_F(EngineDeploy, TheChoiceOfEngine)
{
    const std::string installed = dir + "/lib";
    fs::create_directory(installed);
    const std::string run = dir + "/bin";
    fs::create_directory(run);
    const auto names = [](const std::string& d) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(d))
            out.push_back(e.path().filename());
        return out;
    };

    // No run directory: nothing at all.
    EXPECT_EQ(chooseEngine({std::nullopt, installed, true}, image).source, EngineSource::None);
    // The renderer never writes: from memory.
    EngineChoice c = chooseEngine({run, installed, false}, image);
    EXPECT_EQ(c.source, EngineSource::Memory);
    EXPECT_TRUE(c.fd.valid());
    EXPECT_TRUE(names(run).empty());
    // A correct installed engine is used, and nothing is written next to the program.
    ASSERT_EQ(ensureEngineAt(installed, image), DeployResult::Written);
    EXPECT_EQ(chooseEngine({run, installed, true}, image).source, EngineSource::Installed);
    EXPECT_TRUE(names(run).empty());
    // Without one, the program writes its engine out and uses that file.
    EXPECT_EQ(chooseEngine({run, std::nullopt, true}, image).source, EngineSource::Written);
    EXPECT_EQ(contents(fs::path(run) / "SkinH_EL.dll"), image);
    EXPECT_EQ(chooseEngine({run, std::nullopt, true}, image).source, EngineSource::Beside);
    // A wrong file is repaired, and the image comes from memory this time.
    {
        std::ofstream(fs::path(run) / "SkinH_EL.dll") << "old";
    }
    c = chooseEngine({run, installed, true}, image);
    EXPECT_EQ(c.source, EngineSource::Installed) << "a correct installed copy still wins";
    c = chooseEngine({run, std::nullopt, true}, image);
    // The wrong file is rewritten (`repaired`), yet the source returned is the memory image, not
    // the repaired file.
    EXPECT_EQ(c.source, EngineSource::Memory);
    EXPECT_TRUE(c.repaired);
    EXPECT_EQ(contents(fs::path(run) / "SkinH_EL.dll"), image);
    // One entry: the rewritten engine and no temporary file.
    EXPECT_EQ(names(run).size(), 1u);
}

TEST(EngineInMemory, HoldsTheImageSealed)
{
    const base::Bytes image = {0x7f, 'E', 'L', 'F', 1, 2, 3};
    const UniqueFd fd = engineInMemory(image);
    ASSERT_TRUE(fd.valid());
    // The buffer is larger than the seven-byte image, so a read returning exactly 7 shows the
    // memory file holds nothing more.
    base::Bytes back(16);
    const ssize_t n = ::pread(fd.get(), back.data(), back.size(), 0);
    ASSERT_EQ(n, static_cast<ssize_t>(image.size()));
    back.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(back, image);
    EXPECT_LT(::pwrite(fd.get(), "x", 1, 0), 0) << "sealed against writes";
}
