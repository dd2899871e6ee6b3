// Reading a whole file for the illustration loader: what comes back for
// each kind of name, and that writers are kept out.
#include "platform/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

base::Bytes bytesOf(const std::string& s)
{
    return base::Bytes(s.begin(), s.end());
}

void writeFile(const QString& path, const std::string& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content.data(), static_cast<qint64>(content.size())), static_cast<qint64>(content.size()));
}

// Whether this process may take a read lease on files it made here; where
// it can't, files are read without keeping writers out.
bool leasesAvailable(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    ::close(fd);
    return ok;
}

class ReadWholeFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReadWholeFile, GivesTheBytesOrNothing)
{
    ASSERT_TRUE(dir.isValid());
    std::string binary = "\xFF\xD8\xFF\xE0";
    binary += std::string("\0\r\n\x1A", 4);
    binary += std::string(70000, 'x'); // more than one read's worth
    writeFile(path("picture.jpg"), binary);
    writeFile(path("empty.jpg"), "");
    writeFile(path("名字.jpg"), "gbk name");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.jpg")).constData(), 0600), 0);

    struct Row {
        const char* what;
        QString name;
        base::Bytes want;
    };
    const Row rows[] = {
        {"a whole binary file", path("picture.jpg"), bytesOf(binary)},
        {"a name outside ASCII", path("名字.jpg"), bytesOf("gbk name")},
        {"an empty name", QString(), {}},
        {"a missing file", path("missing.jpg"), {}},
        {"a 0-byte file", path("empty.jpg"), {}},
        {"a folder", path("folder.jpg"), {}},
        // Opening a pipe with no writer would wait for one: it must not.
        {"a named pipe", path("pipe.jpg"), {}},
        {"a name with a zero character", path("picture.jpg") + QChar(0) + "x", {}},
    };
    for (const Row& r : rows) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(platform::readWholeFile(r.name), r.want) << r.what;
        EXPECT_LT(clock.elapsed(), 5000) << r.what << " took too long";
    }
}

TEST_F(ReadWholeFile, RefusesAFileAnotherProgramHoldsOpenForWriting)
{
    ASSERT_TRUE(dir.isValid());
    const QString name = path("busy.jpg");
    writeFile(name, "busy bytes");
    if (!leasesAvailable(name))
        GTEST_SKIP() << "this system offers no read lease here; files are read without keeping writers out";

    QFile writer(name);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(platform::readWholeFile(name), base::Bytes{}) << "have the bytes of a file held open for writing";
    writer.close();
    EXPECT_EQ(platform::readWholeFile(name), bytesOf("busy bytes")) << "the writer has gone";
}

TEST_F(ReadWholeFile, GivesNothingForAFileWithoutReadPermission)
{
    ASSERT_TRUE(dir.isValid());
    const QString name = path("locked.jpg");
    writeFile(name, "secret");
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(platform::readWholeFile(name), base::Bytes{});
        return;
    }
    // Permission bits don't stop the superuser: read as an ordinary user in
    // a child process instead.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(platform::readWholeFile(name).empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not drop privileges in the child";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an unprivileged reader got the bytes of a file it may not read";
}
