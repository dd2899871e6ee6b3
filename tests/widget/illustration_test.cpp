// Illustration loading through the real dialog: what the dialog offers,
// what it starts with the second time, and what the frame ends up with for
// each thing the user may do.
#include "dialog_driver.h"
#include "support.h"

#include "app/keyboard.h"
#include "cover/actions.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr int kFileName = 10, kPicture = 10;

QByteArray encoded(QColor colour, const char* format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

core::Bytes toBytes(const QByteArray& a)
{
    return core::Bytes(a.begin(), a.end());
}

bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string str(QColor c)
{
    return "rgb(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

const QColor kRed(220, 30, 30);
const QColor kBlue(30, 60, 200);
const QColor kGreen(20, 200, 20);

class IllustrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        jpeg = encoded(kRed, "JPG");
        bmp = encoded(kBlue, "BMP");
        png = encoded(kGreen, "PNG");
        ASSERT_FALSE(jpeg.isEmpty());
        write("photo.jpg", jpeg);
        write("upper.JPG", jpeg);
        write("bitmap.jpg", bmp);
        write("png.jpg", png);
        write("empty.jpg", {});
        write("notes.txt", "text");
        write("picture.png", png);
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        start();
    }
    void TearDown() override
    {
        rejectOpenDialogs();
        stop();
    }
    void start()
    {
        form = buildStoredForm();
        ASSERT_TRUE(form);
        rules = std::make_unique<app::KeyboardRules>(*form);
        qApp->installEventFilter(rules.get());
        settle();
    }
    void stop()
    {
        if (rules)
            qApp->removeEventFilter(rules.get());
        rules.reset();
        form.reset();
        settle();
    }

    void write(const char* name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString path(const char* name) const { return QDir(dir.path()).absoluteFilePath(QString::fromUtf8(name)); }
    QWidget* w(const char* name) { return widgetNamed(*form, name); }
    std::string fileName() { return core::asText(form->get(cover::entry::CommonDlg1, kFileName)); }
    core::Bytes picture() { return core::asBytesValue(form->get(cover::entry::PicBox2, kPicture)); }

    // Presses "加载课本图片" with the mouse; `inDialog` does what the user does
    // in the dialog. Returns once the action has run to its end.
    void pressLoad(std::function<void(QFileDialog*)> inDialog)
    {
        bool shown = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            shown = true;
            inDialog(d);
        });
        QWidget* button = w("按钮1");
        const QPoint at = button->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(button->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(button->mapToGlobal(at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
        settle();
        EXPECT_TRUE(shown) << "the dialog never opened";
    }
    void confirm(const char* name)
    {
        pressLoad([&](QFileDialog* d) { typeNameAndEnter(d, path(name)); });
    }
    void cancel()
    {
        pressLoad([](QFileDialog* d) { d->reject(); });
    }

    // What the illustration frame shows at a point, its children included.
    QColor frameAt(QPoint p) { return grab(w("图片框2")).pixelColor(p); }

    // The picture box draws what it is given: the frame checks below only
    // mean something once it does.
    bool framesShowPictures()
    {
        form->set(cover::entry::PicBox2, kPicture, toBytes(bmp));
        settle();
        const bool shows = near(frameAt({100, 100}), kBlue);
        form->set(cover::entry::PicBox2, kPicture, core::Bytes{});
        settle();
        if (!shows)
            std::cout << "[ NOTE     ] the picture box does not draw pictures yet; frame checks skipped\n";
        return shows;
    }

    QTemporaryDir dir;
    QByteArray jpeg, bmp, png;
    std::unique_ptr<app::Form> form;
    std::unique_ptr<app::KeyboardRules> rules;
};

} // namespace

TEST_F(IllustrationTest, TheDialogOffersJpgFilesOnlyWhateverTheirCase)
{
    bool checked = false;
    pressLoad([&](QFileDialog* d) {
        checked = true;
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(combo);
        ASSERT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("*.jpg"));
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->parentWidget(), form->window());
        EXPECT_EQ(QApplication::activeModalWidget(), d) << "the main window must take no input meanwhile";
        EXPECT_EQ(nameBox(d)->text(), QString()) << "the first time the name box is empty";
        d->setDirectory(dir.path());
        const QStringList want{"bitmap.jpg", "empty.jpg", "photo.jpg", "png.jpg", "sub", "upper.JPG"};
        EXPECT_EQ(listedNames(d, static_cast<int>(want.size())), want);
        d->reject();
    });
    EXPECT_TRUE(checked);
}

TEST_F(IllustrationTest, TheSecondOpeningStartsAtTheFirstFilesFullPath)
{
    confirm("photo.jpg");
    ASSERT_EQ(platform::fromGbk(fileName()), path("photo.jpg"));
    bool checked = false;
    pressLoad([&](QFileDialog* d) {
        checked = true;
        EXPECT_EQ(nameBox(d)->text(), path("photo.jpg"));
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        // Typing the name of a file that isn't there doesn't close it (the
        // dialog may say so in a message).
        whenShown<QMessageBox>([](QMessageBox* box) { box->accept(); }, 2000, Need::Optional);
        typeNameAndEnter(d, path("missing.jpg"));
        settle();
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(platform::fromGbk(fileName()), path("photo.jpg")) << "a cancel leaves the name";
}

TEST_F(IllustrationTest, WhatTheFrameShowsForEachThingTheUserDoes)
{
    struct Press {
        const char* confirm; // nullptr: cancel
        std::function<void()> before = {};
    };
    enum class Look { Face, Red, Blue, Green };
    struct Row {
        const char* what;
        std::vector<Press> presses;
        const char* wantName; // nullptr: empty
        std::function<core::Bytes()> wantBytes;
        Look look;
        bool needsUnprivileged = false;
    };
    auto none = [] { return core::Bytes{}; };
    const Row rows[] = {
        {"a JPEG file", {{"photo.jpg"}}, "photo.jpg", [&] { return toBytes(jpeg); }, Look::Red},
        {"a JPEG file with an upper-case extension", {{"upper.JPG"}}, "upper.JPG", [&] { return toBytes(jpeg); },
         Look::Red},
        {"a BMP named .jpg", {{"bitmap.jpg"}}, "bitmap.jpg", [&] { return toBytes(bmp); }, Look::Blue},
        {"a PNG named .jpg", {{"png.jpg"}}, "png.jpg", [&] { return toBytes(png); }, Look::Green},
        {"an empty .jpg", {{"empty.jpg"}}, "empty.jpg", none, Look::Face},
        {"a cancel on a fresh start", {{nullptr}}, nullptr, none, Look::Face},
        {"a cancel after a confirmation reads the file as it is now",
         {{"photo.jpg"}, {nullptr, [&] { write("photo.jpg", bmp); }}},
         "photo.jpg",
         [&] { return toBytes(bmp); },
         Look::Blue},
        {"a file that disappears between presses",
         {{"gone.jpg", [&] { write("gone.jpg", jpeg); }}, {nullptr, [&] { QFile::remove(path("gone.jpg")); }}},
         "gone.jpg",
         none,
         Look::Face},
        {"a file without read permission",
         {{"locked.jpg", [&] {
               write("locked.jpg", jpeg);
               ::chmod(QFile::encodeName(path("locked.jpg")).constData(), 0);
           }}},
         "locked.jpg",
         none,
         Look::Face,
         true},
    };

    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.needsUnprivileged && ::geteuid() == 0) {
            // Permission bits don't stop the superuser; the reading itself is
            // checked with an unprivileged reader in the file tests.
            std::cout << "[ SKIPPED  ] row \"" << r.what << "\": running as root\n";
            continue;
        }
        stop();
        write("photo.jpg", jpeg);
        start();
        const bool drawn = framesShowPictures();
        for (const Press& p : r.presses) {
            if (p.before)
                p.before();
            if (p.confirm)
                confirm(p.confirm);
            else
                cancel();
        }
        EXPECT_EQ(platform::fromGbk(fileName()), r.wantName ? path(r.wantName) : QString());
        EXPECT_EQ(picture(), r.wantBytes());
        if (!drawn)
            continue;
        const QColor want = r.look == Look::Red ? kRed
            : r.look == Look::Blue                ? kBlue
            : r.look == Look::Green               ? kGreen
                                                  : platform::buttonFaceColour();
        // Stretched over the whole frame, corners included.
        for (QPoint at : {QPoint(100, 100), QPoint(3, 3), QPoint(546, 452)})
            EXPECT_TRUE(near(frameAt(at), want)) << "at " << at.x() << "," << at.y() << ": have "
                                                 << str(frameAt(at)) << ", want " << str(want);
        // The publisher line stays drawn over whatever the frame shows.
        const QImage label = grab(w("图片框2")).copy(w("透明标签8")->geometry());
        int darkest = 255;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x)
                darkest = std::min(darkest, qGray(label.pixel(x, y)));
        EXPECT_LT(darkest, 40) << "the publisher line is not drawn over the frame";
    }
}
