// The `CommonDlg` kind: the filter text as file types, the name cut to the
// dialog's buffer, and the file dialog its settings describe, driven as a
// user would drive it.
#include "dialog_driver.h"
#include "testsupport/support.h"

#include "cover/commondlghost.h"
#include "cover/core/commondlg_settings.h"
#include "platform/gbk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using Props = cover::core::CommonDlgSettings;

// Builds the expected `FileType` for a table row from UTF-8 literals, keeping the patterns in the
// order given, so that rows can be compared with the parser's output by `==`.
cover::FileType type(const char* description, std::initializer_list<const char*> patterns)
{
    cover::FileType t{QString::fromUtf8(description), {}};
    for (const char* p : patterns)
        t.patterns << QString::fromUtf8(p);
    return t;
}

// Renders types as "[description: p1,p2]" one after another, or "(none)" for an empty list, so a
// failed comparison prints both lists in a readable form.
std::string describe(const std::vector<cover::FileType>& types)
{
    std::string s;
    for (const auto& t : types)
        s += "[" + t.description.toStdString() + ": " + t.patterns.join(u',').toStdString() + "]";
    return s.empty() ? "(none)" : s;
}

} // namespace

TEST(FileFilter, PairsOfDescriptionAndPattern)
{
    struct Row {
        const char* filter;
        std::vector<cover::FileType> want;
    };
    // The rows pin the parsing rules: pairs are read left to right, white space around patterns
    // and at the end is dropped, a description without a pattern after it is dropped, and an empty
    // field ends the list, so "a|b||c|d" yields only the first pair and "||a|b" yields nothing.
    const Row rows[] = {
        {"*.jpg|*.jpg", {type("*.jpg", {"*.jpg"})}},
        {"*.jpg|*.jpg||", {type("*.jpg", {"*.jpg"})}},
        {"图片|*.jpg;*.JPEG; *.bmp|全部|*.*  \t\r\n",
         {type("图片", {"*.jpg", "*.JPEG", "*.bmp"}), type("全部", {"*.*"})}},
        {"", {}},
        {" \t ", {}},
        {"a description alone", {}},
        {"a|b|c", {type("a", {"b"})}},
        {"||a|b", {}},
        {"a|b||c|d", {type("a", {"b"})}},
        // The second byte of this character is the byte of "|".
        {"亅|*.txt", {type("亅", {"*.txt"})}},
    };
    for (const Row& r : rows) {
        // The literal is turned into GBK bytes first because the parser works on the dialog's byte
        // text, not on UTF-8; this is what lets the 亅 row split a lead byte from a trail byte that
        // equals "|".
        const auto have = cover::parseFileFilter(gbk(r.filter));
        EXPECT_EQ(have, r.want) << "filter \"" << r.filter << "\": have " << describe(have) << ", want "
                                << describe(r.want);
    }
    // A type's name filter is its description followed by its patterns in parentheses.
    EXPECT_EQ(type("*.jpg", {"*.jpg"}).nameFilter(), QStringLiteral("*.jpg (*.jpg)"));
}

TEST(FileFilter, NamePrefixEndsOnACharacter)
{
    const std::string four = "\x81\x30\x81\x30"; // a four-byte GB18030 character
    struct Row {
        std::string text;
        std::size_t max;
        std::string want;
    };
    // In GBK "a图片" is 1+2+2 = 5 bytes; with a limit of 4, "图" ends at byte 3 and "片" would need
    // bytes 4 and 5, so "a图" is kept. The four-byte character after "a" needs 5 bytes in all, so a
    // limit of 4 keeps only "a".
    const Row rows[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 259, "abc"},
        {gbk("a图片"), 4, gbk("a图")},
        {gbk("a图片"), 5, gbk("a图片")},
        {"a" + four + "b", 4, "a"},
        {"a" + four + "b", 5, "a" + four},
        {"", 3, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(cover::gbkPrefix(r.text, r.max), r.want) << r.text << " in " << r.max;
}

TEST(FileFilter, AnyBytesGiveWellFormedTypesAndPrefixes)
{
    // Filters and names made of the bytes that matter to the parsers: the
    // separators, white space, and lead and trail bytes of GBK and GB18030.
    const char alphabet[] = {'|', '|',    ';',    ' ',    '\t',   '\r',   'a', '*',
                             '.', '\x81', '\xFE', '\x7C', '\x30', '\x39', '\0'};
    // A fixed seed makes every round repeat exactly, so a failing round number can be traced
    // again.
    std::uint32_t seed = 12345;
    // A linear congruential step; the unsigned arithmetic wraps modulo 2^32 by definition.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        // Each string is 0 to 39 bytes long, so empty input is covered too.
        std::string s(next() % 40, ' ');
        for (char& c : s)
            c = alphabet[(next() >> 8) % sizeof alphabet];
        for (const auto& t : cover::parseFileFilter(s)) {
            EXPECT_FALSE(t.description.isEmpty()) << "round " << round;
            EXPECT_FALSE(t.patterns.isEmpty()) << "round " << round;
            EXPECT_FALSE(t.description.contains(u'|')) << "round " << round;
        }
        // Limits run from 0 to 11, smaller than most strings, so the cut is exercised often,
        // including a cut to nothing.
        const std::size_t max = next() % 12;
        const std::string_view cut = cover::gbkPrefix(s, max);
        // Three rules for any bytes: the cut fits the limit, it is a true prefix of the input, and
        // cutting it again changes nothing.
        EXPECT_LE(cut.size(), max);
        EXPECT_EQ(s.compare(0, cut.size(), cut), 0);
        EXPECT_EQ(cover::gbkPrefix(cut, max), cut) << "a prefix is already whole";
    }
}

namespace {

class CommonDlgTest : public ::testing::Test {
protected:
    // Builds a temporary folder holding a subfolder "sub" and a one-byte "exists.txt" for the
    // dialogs to find, then shows the window so it can serve as the dialog's parent before the
    // host is created with it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        QFile f(dir.filePath("exists.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        window.resize(300, 200);
        window.show();
        settle();
        cover::CreateParams p;
        p.parent = &window;
        p.geometry = QRect(0, 0, 10, 10);
        // `create` returns a base pointer; the fixture casts it to reach `open`, `get` and `set`,
        // and stops the test if creation failed.
        host = static_cast<cover::CommonDlgHost*>(cover::CommonDlgHost::create(p));
        ASSERT_TRUE(host);
    }
    // Closes any dialog still open so that one a failing test left behind does not block the tests
    // after it.
    void TearDown() override { rejectOpenDialogs(); }

    std::string setting(int index) { return base::asText(host->get(index)); }
    void set(int index, const base::Value& v) { host->set(index, v); }
    QString path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }

    // `dir` is removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QWidget window;
    cover::CommonDlgHost* host = nullptr;
};

} // namespace

TEST_F(CommonDlgTest, SettingsShapeTheDialog)
{
    // A relative name longer than the dialog's buffer: it starts cut.
    std::string longName;
    // "长名" is 4 GBK bytes, so the loop stops at exactly 300 bytes; a cut at 259 would split the
    // 130th character, which is why the name box shows the first 258 bytes.
    while (longName.size() < 300)
        longName += gbk("长名");
    set(Props::kTitle, gbk("选一个文件"));
    set(Props::kFileName, longName);
    set(Props::kFilter, gbk("文本|*.txt;*.TEXT|图片|*.jpg||"));
    set(Props::kFilterIndex, std::int32_t{1});
    set(Props::kDefaultExtension, std::string(".txt"));
    set(Props::kInitialFolder, platform::toGbk(dir.path()));

    bool ran = false;
    // The handler is registered before `open` because `open` blocks until the dialog closes; `ran`
    // proves that the handler ran at all.
    whenShown<QFileDialog>([&](QFileDialog* d) {
        ran = true;
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("选一个文件"));
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->parentWidget(), &window);
        EXPECT_NE(d->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), d);
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(combo);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QString::fromUtf8("文本"));
        EXPECT_EQ(combo->itemText(1), QString::fromUtf8("图片"));
        EXPECT_EQ(combo->currentIndex(), 1) << "the initial filter index is 0-based";
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        EXPECT_EQ(d->defaultSuffix(), QStringLiteral("txt"));
        ASSERT_TRUE(nameBox(d));
        EXPECT_EQ(nameBox(d)->text(), platform::fromGbk(longName.substr(0, 258)))
            << "the name box holds the first 259 bytes, whole characters only";
        d->reject();
    });
    // A rejected dialog makes `open` return false.
    EXPECT_FALSE(host->open());
    EXPECT_TRUE(ran);
    EXPECT_EQ(setting(10), longName) << "a cancel leaves the name";
}

TEST_F(CommonDlgTest, FontAndHelpTypesOpenNothing)
{
    // 2 and 3 open no dialog, and 99 is stored as 3, the largest accepted type, as the read-back
    // below checks.
    for (std::int32_t t : {2, 3, 99}) {
        set(Props::kDialogType, t);
        EXPECT_FALSE(host->open());
        EXPECT_EQ(visibleTopLevel<QFileDialog>(), nullptr);
    }
    EXPECT_EQ(base::asInt(host->get(Props::kDialogType)), 3) << "dialog types are clamped";
}

TEST_F(CommonDlgTest, AnyNameDialogChecksThePathAndAsksBeforeCreating)
{
    set(Props::kFileMustExist, std::int32_t{0}); // off
    set(Props::kCreatePrompt, std::int32_t{1}); // on
    set(Props::kInitialFolder, platform::toGbk(dir.path()));

    // Three questions in turn: the message for the missing folder, then "No" and "Yes" to creating
    // new.jpg; only the last answer lets the dialog close and `open` return true.
    int questions = 0;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);
        // A folder that doesn't exist: refused with a message.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            ++questions;
            box->accept();
        });
        typeNameAndEnter(d, path("nowhere/new.jpg"));
        settle();
        EXPECT_TRUE(d->isVisible()) << "a name in a missing folder closed the dialog";
        // A new file: the user is asked and says no, then yes.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            ++questions;
            box->button(QMessageBox::No)->click();
        });
        typeNameAndEnter(d, path("new.jpg"));
        settle();
        EXPECT_TRUE(d->isVisible()) << "the user said no to creating it";
        whenShown<QMessageBox>([&](QMessageBox* box) {
            ++questions;
            box->button(QMessageBox::Yes)->click();
        });
        typeNameAndEnter(d, path("new.jpg"));
    });
    EXPECT_TRUE(host->open());
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(platform::fromGbk(setting(10)), path("new.jpg"));
}

TEST_F(CommonDlgTest, SaveDialogAsksBeforeReplacingAndKeepsTheCurrentFolder)
{
    set(Props::kDialogType, std::int32_t{1}); // save
    set(Props::kFileMustExist, std::int32_t{0});
    set(Props::kKeepCurrentFolder, std::int32_t{1});
    set(Props::kInitialFolder, platform::toGbk(dir.path()));
    // The folder is recorded before the dialog moves the process into "sub", so the check
    // afterwards can show that it was put back.
    const QString before = QDir::currentPath();

    int questions = 0;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // Something moves the process elsewhere while the dialog is open.
        QDir::setCurrent(path("sub"));
        whenShown<QMessageBox>([&](QMessageBox* box) {
            ++questions;
            box->button(QMessageBox::No)->click();
        });
        // "exists.txt" was made in SetUp, so this name triggers the question about replacing it.
        typeNameAndEnter(d, path("exists.txt"));
        settle();
        EXPECT_TRUE(d->isVisible()) << "the user would not replace it";
        whenShown<QMessageBox>([&](QMessageBox* box) {
            ++questions;
            box->button(QMessageBox::Yes)->click();
        });
        typeNameAndEnter(d, path("exists.txt"));
    });
    EXPECT_TRUE(host->open());
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(platform::fromGbk(setting(10)), path("exists.txt"));
    EXPECT_EQ(QDir::currentPath(), before) << "keep current folder puts the folder back";
    // Restores the folder even when the check above fails, so later tests do not start in "sub".
    QDir::setCurrent(before);
}
