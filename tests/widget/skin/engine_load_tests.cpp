// What the program loads when something other than its engine stands under
// the engine's name: the program's start-up (skin_start_probe) runs from a
// folder prepared for each row, writable and read-only. Whatever is there, no
// foreign code runs (the foreign library's marker never appears), nothing
// faults or hangs, and the program starts skinned or ends in the fatal error;
// where the folder allows, the file is repaired.
#include "skin/deploy.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each value names what plant() puts under the engine's name in the run folder before the program
// starts. Missing puts nothing there.
enum class Fixture { Missing, Correct, Truncated, Pipe, Foreign, LinkToForeign, Directory, OlderBuild };

struct Row {
    const char* name;
    Fixture fixture;
    const char* wantWritable; // where the engine comes from in a writable folder
    const char* wantReadOnly; // ... in a read-only one; nullptr: the fatal error
};

// Each row has two expectations, one per folder kind, matched against the source the program
// reports. Only a missing engine needs the file written, so only that row turns fatal in a
// read-only folder. Every file that is there but is not the carried image is reported as memory in
// both kinds.
const Row kRows[] = {
    {"missing", Fixture::Missing, "written", nullptr},
    {"correct", Fixture::Correct, "beside", "beside"},
    {"truncated", Fixture::Truncated, "memory", "memory"},
    {"pipe", Fixture::Pipe, "memory", "memory"},
    {"foreign", Fixture::Foreign, "memory", "memory"},
    {"link_to_foreign", Fixture::LinkToForeign, "memory", "memory"},
    {"directory", Fixture::Directory, "memory", "memory"},
    {"older_build", Fixture::OlderBuild, "memory", "memory"},
};

// Lets gtest name a parameter by the row's name in its output instead of dumping the struct's
// bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<unsigned char> bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const unsigned char* data, std::size_t size)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// What stands under a name, to tell whether it changed.
struct Entry {
    fs::file_type type = fs::file_type::not_found;
    std::vector<unsigned char> bytes;
    fs::path target;
    // Kept so that a file rewritten with identical bytes still counts as changed, which the
    // correct row must not show.
    struct timespec mtime = {};
    bool operator==(const Entry& o) const
    {
        return type == o.type && bytes == o.bytes && target == o.target && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

Entry entryAt(const fs::path& p)
{
    Entry e;
    // symlink_status and lstat do not follow links, so a link is recorded as a link with its
    // target, not as the foreign file behind it. A missing name gives not_found, no bytes and a
    // zero mtime.
    e.type = fs::symlink_status(p).type();
    if (e.type == fs::file_type::regular)
        e.bytes = bytesOf(p);
    if (e.type == fs::file_type::symlink)
        e.target = fs::read_symlink(p);
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0)
        e.mtime = st.st_mtim;
    return e;
}

class EngineLoad : public ::testing::TestWithParam<std::tuple<Row, bool>> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/engine_load_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        // mkdtemp makes the folder owner-only. Opening it to group and others lets the program
        // reach run/ when it is started as the unprivileged user.
        fs::permissions(base,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                            | fs::perms::others_exec);
        run = base / "run";
        fs::create_directory(run);
        // The probe runs under the program's name from run/, where plant() puts the engine file
        // beside it.
        fs::copy_file(SKIN_START_PROBE, run / "covermaker");
        // The marker could be left by anyone, also by the unprivileged user.
        fs::create_directory(base / "marker");
        // The marker folder sits outside run/, so making run/ read-only cannot stop the foreign
        // library from leaving its marker.
        fs::permissions(base / "marker", fs::perms::all);
        marker = base / "marker" / "foreign-code-ran";
        fs::create_directory(base / "other");
        // The foreign library lives outside run/. The foreign row copies it and the
        // link_to_foreign row points at it.
        fs::copy_file(SKIN_MARKER_ENGINE, base / "other" / "SkinH_EL.dll");
    }
    void TearDown() override
    {
        // Read-only rows took the write bits off run/. Without giving them back, remove_all could
        // not delete run/'s entries.
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(base);
    }

    void plant(Fixture fixture)
    {
        const fs::path engine = run / "SkinH_EL.dll";
        const auto image = skin::engineImage();
        switch (fixture) {
        case Fixture::Missing: break;
        case Fixture::Correct: writeBytes(engine, image.data(), image.size()); break;
        // Writes only the first 50000 bytes of the image: the right kind of file, but cut short.
        case Fixture::Truncated: writeBytes(engine, image.data(), 50000); break;
        // A FIFO with no writer: opening it for reading blocks, so a program that opens it would
        // hit the 60-second limit below.
        case Fixture::Pipe: ASSERT_EQ(::mkfifo(engine.c_str(), 0644), 0); break;
        case Fixture::Foreign: fs::copy_file(SKIN_MARKER_ENGINE, engine); break;
        case Fixture::LinkToForeign: fs::create_symlink(base / "other" / "SkinH_EL.dll", engine); break;
        case Fixture::Directory: fs::create_directory(engine); break;
        // A build whose bytes differ from the carried image.
        case Fixture::OlderBuild: fs::copy_file(SKIN_UNSTRIPPED_ENGINE, engine); break;
        }
    }

    fs::path base, run, marker;
};

TEST_P(EngineLoad, RunsOnlyTheCarriedEngine)
{
    const auto& [row, readOnly] = GetParam();
    plant(row.fixture);
    const fs::path engine = run / "SkinH_EL.dll";
    // Snapshots taken after planting and before the run, to compare with the state afterwards.
    const Entry before = entryAt(engine);
    const Entry foreignTarget = entryAt(base / "other" / "SkinH_EL.dll");

    QString program = QString::fromStdString(run / "covermaker");
    QStringList args;
    if (readOnly) {
        // With no write bit on run/, no entry there can be created, replaced or removed.
        fs::permissions(run, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        // Root writes anywhere: the program then runs as an unprivileged user.
        if (::geteuid() == 0) {
            if (!fs::exists("/usr/bin/setpriv"))
                GTEST_SKIP() << "no setpriv to run as an unprivileged user";
            // setpriv drops to nobody/nogroup with no supplementary groups and then runs the
            // probe, so the permission bits bind it.
            args = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
            program = QStringLiteral("/usr/bin/setpriv");
        }
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The foreign library's constructor creates this file as soon as it is loaded.
    env.insert(QStringLiteral("SKIN_TEST_MARKER"), QString::fromStdString(marker));
    // Whatever the run keeps under HOME lands in the scratch folder, which TearDown removes.
    env.insert(QStringLiteral("HOME"), QString::fromStdString(base));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A hung start-up is killed after 60 seconds, before the assertion fails, so no process
    // outlives the test.
    const bool finished = p.waitForFinished(60000);
    if (!finished)
        p.kill();
    // Read before the assertions so that every failure message can carry the program's output.
    const std::string err = p.readAllStandardError().toStdString();
    ASSERT_TRUE(finished) << "start-up hangs";
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "start-up crashed: " << err;
    EXPECT_FALSE(fs::exists(marker)) << "the foreign library ran";

    const char* want = readOnly ? row.wantReadOnly : row.wantWritable;
    // A null expectation means the fatal error: exit code 255 and the message naming the entry
    // point SkinH_AttachRes in SkinH_EL.dll. The missing row in a read-only folder takes this
    // path.
    if (!want) {
        EXPECT_EQ(p.exitCode(), 255) << err;
        EXPECT_NE(err.find("无法找到指定DLL库文件“SkinH_EL.dll”中的输出命令“SkinH_AttachRes”"), std::string::npos)
            << err;
    } else {
        EXPECT_EQ(p.exitCode(), 0) << err;
        // The trailing space makes the match whole, so the reported source must be exactly want
        // and not a longer word starting with it.
        EXPECT_NE(err.find(std::string("source=") + want + " "), std::string::npos)
            << "want source " << want << ": " << err;
        // The style's class name shows the skin was attached, not merely that the engine loaded.
        EXPECT_NE(err.find("style=skin::engine::SkinStyle"), std::string::npos) << "not skinned: " << err;
    }

    const Entry after = entryAt(engine);
    const auto image = skin::engineImage();
    const std::vector<unsigned char> imageBytes(image.begin(), image.end());
    // A read-only folder or an already correct file must stay as it was, down to its mtime. A
    // directory cannot be replaced by a file and stays one. Everything else, links and FIFOs
    // included, must end as a regular file holding the image; for example, the 50000-byte
    // truncated file grows back to the full image.
    if (readOnly || row.fixture == Fixture::Correct) {
        EXPECT_TRUE(after == before) << "the engine file changed";
    } else if (row.fixture == Fixture::Directory) {
        EXPECT_EQ(after.type, fs::file_type::directory);
    } else {
        EXPECT_EQ(after.type, fs::file_type::regular) << "not repaired";
        EXPECT_TRUE(after.bytes == imageBytes) << "not repaired";
    }
    // Repairing a link must replace the link itself, never write through it into the foreign file.
    EXPECT_TRUE(entryAt(base / "other" / "SkinH_EL.dll") == foreignTarget) << "a link's target was changed";
    // Only the probe and the engine may remain in run/, so temporary files from a repair must be
    // gone.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(run))
        if (e.path().filename() != "covermaker" && e.path().filename() != "SkinH_EL.dll")
            left.push_back(e.path().filename());
    // The streamed message is built only when the check fails, so front() is reached only when
    // left has an entry.
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
}

// Each of the eight rows runs once writable and once read-only: sixteen tests with names like
// pipe_read_only or correct_writable.
INSTANTIATE_TEST_SUITE_P(Table, EngineLoad, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_read_only" : "_writable");
                         });

} // namespace
