#include "skin/core/engine_deploy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace skin::core;
namespace fs = std::filesystem;

namespace {

class EngineDeploy : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/skin_deploy_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        for (int i = 0; i < 5000; ++i)
            image.push_back(static_cast<std::uint8_t>(i * 7));
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path target() const { return fs::path(dir) / "SkinH_EL.dll"; }
    ::core::Bytes contents(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    std::string dir;
    ::core::Bytes image;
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
    { std::ofstream(target(), std::ios::binary) << "old"; }
    // Back-date the file so that a rewrite would show in its time.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target().c_str(), times, 0), 0);

    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Present);
    struct stat st;
    ASSERT_EQ(::stat(target().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(contents(target()), ::core::Bytes({'o', 'l', 'd'}));
}

TEST_F(EngineDeploy, ADirectoryOrADanglingLinkOfThatNameCountsAsPresent)
{
    fs::create_directory(target());
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Present);
    EXPECT_TRUE(fs::is_directory(target()));
    fs::remove(target());

    fs::create_symlink(fs::path(dir) / "nowhere", target());
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Present);
    EXPECT_TRUE(fs::is_symlink(target()));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "nowhere"));
}

TEST_F(EngineDeploy, AnInterruptedWriteLeavesNothingUnderTheRealName)
{
    // Writes half of the image, then fails the way a full disk does.
    const WriteAll failMidway = [](int fd, ::core::ByteView bytes) {
        (void)!::write(fd, bytes.data(), bytes.size() / 2);
        return false;
    };
    EXPECT_EQ(ensureEngineAt(dir, image, failMidway), DeployResult::Failed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target())));
    EXPECT_EQ(entries(), 0u) << "the partial temporary file is removed";

    // The next start writes the whole image.
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Written);
    EXPECT_EQ(contents(target()), image);
}

TEST_F(EngineDeploy, FailsQuietlyInAReadOnlyOrMissingDirectory)
{
    EXPECT_EQ(ensureEngineAt(dir + "/missing", image), DeployResult::Failed);
    if (::geteuid() == 0)
        return; // root writes into read-only directories
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ensureEngineAt(dir, image), DeployResult::Failed);
    EXPECT_EQ(entries(), 0u);
}
