// Illustration loading through the real dialog: what the dialog offers,
// what it starts with the second time, and what the frame ends up with for
// each thing the user may do.
#include "dialog_driver.h"
#include "testsupport/support.h"

#include "app/coveractions.h"
#include "cover/actions.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/picbox_settings.h"
#include "cover/editboxwidget.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Builds a 40x30 picture of one colour and encodes it in memory at quality 100; if the format has
// no writer the bytes stay empty, which SetUp checks only for the JPEG.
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

base::Bytes toBytes(const QByteArray& a)
{
    return base::Bytes(a.begin(), a.end());
}

// Compares channel by channel with a tolerance, ignoring alpha, since JPEG coding and stretching
// shift colours slightly; for example kRed (220,30,30) and (200,40,25) differ by 20, 10 and 5, all
// within 24, so they count as near.
bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Spells a colour out for failure messages, e.g. kRed as rgb(220,30,30).
std::string str(QColor c)
{
    return "rgb(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

// Any two of these colours differ by more than 24 in some channel, so near never takes one for
// another; kRed and kAmber, closest in red, differ by 130 in green.
const QColor kRed(220, 30, 30);
const QColor kBlue(30, 60, 200);
const QColor kGreen(20, 200, 20);
const QColor kAmber(200, 160, 20);

// 40x30 of kAmber, lossless, as libwebp's encoder writes it.
const unsigned char kAmberWebp[] = {0x52, 0x49, 0x46, 0x46, 0x1E, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56,
                                    0x50, 0x38, 0x4C, 0x11, 0x00, 0x00, 0x00, 0x2F, 0x27, 0x40, 0x07, 0x00, 0x07,
                                    0x50, 0xD0, 0x22, 0x97, 0xA2, 0xFF, 0x81, 0x88, 0xE8, 0x7F, 0x00, 0x00};

// What a message box showed.
struct Shown {
    QString title;
    QString text;
};

// Closes every message box that comes up while it lives, and keeps what
// each one said: a box nobody expected fails the row instead of blocking it.
class MessageWatch {
public:
    // The timer fires every 10 ms, but only while an event loop runs, such as settle or a modal
    // dialog's own loop; each firing records and accepts at most one visible box, so several boxes
    // need several firings.
    MessageWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = visibleTopLevel<QMessageBox>()) {
                shown.push_back({box->windowTitle(), box->text()});
                box->accept();
            }
        });
        timer_.start();
    }
    std::vector<Shown> shown;

private:
    QTimer timer_;
};

// SetUp writes every test file into a fresh temporary folder before start builds the window, so
// the files exist when the dialog lists them; TearDown rejects any file dialog still open before
// stop destroys the window.
class IllustrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        jpeg = encoded(kRed, "JPG");
        bmp = encoded(kBlue, "BMP");
        png = encoded(kGreen, "PNG");
        webp = QByteArray(reinterpret_cast<const char*>(kAmberWebp), sizeof kAmberWebp);
        ASSERT_FALSE(jpeg.isEmpty());
        write("photo.jpg", jpeg);
        write("upper.JPG", jpeg);
        // bitmap.jpg and png.jpg carry BMP and PNG bytes under a .jpg name, so a check that passes
        // with them shows the kind is told by the content, not the extension.
        write("bitmap.jpg", bmp);
        write("png.jpg", png);
        write("empty.jpg", {});
        write("notes.txt", "text");
        write("picture.png", png);
        write("picture.webp", webp);
        // A JPEG start, then nothing a decoder can make sense of.
        write("corrupt.jpg", jpeg.left(2) + QByteArray(300, '\x55'));
        // The empty folder sub appears in the dialog's list and serves as a dropped folder that
        // must be refused.
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        start();
    }
    void TearDown() override
    {
        // A dialog left open by a failed check is rejected first, so it does not outlive the
        // window that is its parent.
        rejectOpenDialogs();
        stop();
    }
    void start()
    {
        // buildStoredForm gives a new window from the stored form each time, so stop followed by
        // start begins again with the built-in picture and an empty file name.
        form = buildStoredForm();
        settle();
    }
    void stop()
    {
        form.reset();
        settle();
    }

    void write(const char* name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Absolute paths are what the dialog is given and what the stored file name is compared with.
    QString path(const char* name) const { return QDir(dir.path()).absoluteFilePath(QString::fromUtf8(name)); }
    QWidget* w(const char* name) { return widgetNamed(*form, name); }
    std::string fileName()
    {
        // The stored file name is GBK text; callers turn it into a QString with fromGbk before
        // comparing.
        return base::asText(form->get(base::entry::CommonDlg1, cover::core::CommonDlgSettings::kFileName));
    }
    base::Bytes picture()
    {
        return base::asBytesValue(form->get(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture));
    }

    // Presses "加载课本图片" with the mouse; `inDialog` does what the user does
    // in the dialog. Returns once the action has run to its end.
    void pressLoad(std::function<void(QFileDialog*)> inDialog)
    {
        // The handler is registered before the click because the dialog comes up while the click
        // is being handled; shown stays false if the press never opens it.
        bool shown = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            shown = true;
            inDialog(d);
        });
        QWidget* button = w("按钮1");
        const QPoint at = button->rect().center();
        // A real press and release at the button's centre go through the button's own click
        // handling rather than calling the action directly.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(button->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(button->mapToGlobal(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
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
    // mean something once it does. The frame then shows what it had.
    bool framesShowPictures()
    {
        // Loads the BMP into the frame and checks for blue at (100,100), then puts the earlier
        // bytes back, so the probe leaves the picture as it found it.
        const base::Bytes before = picture();
        form->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, toBytes(bmp));
        settle();
        const bool shows = near(frameAt({100, 100}), kBlue);
        form->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, before);
        settle();
        if (!shows)
            std::cout << "[ NOTE     ] the picture box does not draw pictures yet; frame checks skipped\n";
        return shows;
    }

    QTemporaryDir dir;
    QByteArray jpeg, bmp, png, webp;
    // Rebuilt by start and released by stop; every helper that touches the window assumes it is
    // there.
    std::unique_ptr<app::Form> form;
};

} // namespace

TEST_F(IllustrationTest, TheDialogOffersEveryPictureKindWhateverTheCase)
{
    // The Pictures folder as the desktop names it, through the XDG file.
    QTemporaryDir desktop;
    ASSERT_TRUE(desktop.isValid());
    // The Pictures folder has a non-ASCII name, and the XDG file below is written as UTF-8, so the
    // dialog only starts there if that name comes through intact.
    const QString pictures = desktop.filePath("我的图片");
    const QString downloads = desktop.filePath("下载");
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_TRUE(QDir().mkpath(downloads));
    auto pointPicturesAt = [&](const QString& folder) {
        QFile dirs(desktop.filePath("user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file names both the Pictures and the Downloads folder; each call rewrites it whole,
        // keeping Downloads while Pictures moves.
        dirs.write(("XDG_PICTURES_DIR=\"" + folder + "\"\nXDG_DOWNLOAD_DIR=\"" + downloads + "\"\n").toUtf8());
    };
    // A picture of almost a gigabyte (sparse: it takes no room), whose size
    // is about the longest the list writes.
    QTemporaryDir large;
    QFile largeFile(large.filePath("large.png"));
    // resize extends the file without writing any data; (1 << 30) - 1 is 1073741823 bytes.
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly) && largeFile.resize((qint64{1} << 30) - 1));
    largeFile.close();
    pointPicturesAt(pictures);
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    // The previous XDG_CONFIG_HOME is kept so it can be put back at the end.
    qputenv("XDG_CONFIG_HOME", desktop.path().toUtf8());

    bool checked = false;
    pressLoad([&](QFileDialog* d) {
        checked = true;
        // fileTypeCombo and treeView are object names of the toolkit's own widget-based file
        // dialog; finding them fails if another dialog comes up.
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(combo);
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        EXPECT_EQ(entries,
                  QStringList({"图片文件", "JPEG 图片 (*.jpg *.jpeg *.jpe *.jfif)", "PNG 图片 (*.png)",
                               "WebP 图片 (*.webp)", "BMP 图片 (*.bmp *.dib)", "GIF 图片 (*.gif)", "图标 (*.ico)",
                               "光标 (*.cur)", "PCX 图片 (*.pcx)", "所有文件 (*)"}));
        EXPECT_EQ(combo->currentIndex(), 0);
        // The first filter joins all the kind patterns in the order the combo lists them, so the
        // starting choice shows every picture kind at once.
        EXPECT_EQ(d->nameFilters().value(0),
                  "图片文件 (*.jpg *.jpeg *.jpe *.jfif *.png *.webp *.bmp *.dib *.gif *.ico *.cur *.pcx)");
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->parentWidget(), form->window());
        EXPECT_EQ(QApplication::activeModalWidget(), d) << "the main window must take no input meanwhile";
        EXPECT_EQ(nameBox(d)->text(), QString()) << "the first time the name box is empty";
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(pictures).canonicalPath())
            << "nothing confirmed yet: the Pictures folder";
        // Room to read: wider than the toolkit's default, and the names'
        // column the widest.
        EXPECT_GE(d->width(), 700);
        EXPECT_GE(d->height(), 450);
        // In the test folder, notes.txt is hidden by the picture filter while the folder sub is
        // still listed, and upper.JPG shows the patterns match whatever the case: nine names in
        // all.
        d->setDirectory(dir.path());
        const QStringList want{"bitmap.jpg",   "corrupt.jpg", "empty.jpg", "photo.jpg", "picture.png",
                               "picture.webp", "png.jpg",     "sub",       "upper.JPG"};
        EXPECT_EQ(listedNames(d, static_cast<int>(want.size())), want);
        // The side bar leads to where pictures are kept or land.
        EXPECT_EQ(d->sidebarUrls(),
                  QList<QUrl>({QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath()),
                               QUrl::fromLocalFile(downloads), QUrl::fromLocalFile(pictures)}));
        // A size is never cut short.
        d->setViewMode(QFileDialog::Detail);
        d->setDirectory(large.path());
        ASSERT_EQ(listedNames(d, 1), QStringList({"large.png"}));
        // The size column only exists in the detail view set just above.
        auto* details = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(details);
        // As wide as the list would make the cell for its text.
        const QModelIndex size = details->model()->index(0, 1, details->rootIndex());
        QStyleOptionViewItem option;
        option.initFrom(details);
        option.widget = details;
        // The delegate's size hint is the width the cell would need for its text, so a header
        // section at least that wide shows the size uncut.
        const int wanted = details->itemDelegateForIndex(size)->sizeHint(option, size).width();
        EXPECT_LE(wanted, details->header()->sectionSize(1)) << size.data().toString().toStdString();
        d->reject();
    });
    EXPECT_TRUE(checked);

    // Without a Pictures folder, the home folder.
    pointPicturesAt(desktop.filePath("none"));
    // The Pictures entry now names a folder that does not exist, so the dialog must fall back to
    // home.
    pressLoad([&](QFileDialog* d) {
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir::home().canonicalPath());
        d->reject();
    });
    qputenv("XDG_CONFIG_HOME", configBefore);
    // qgetenv gives an empty value both for an unset and an empty variable; either way the
    // variable is removed rather than left set to nothing.
    if (configBefore.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(IllustrationTest, TheSecondOpeningStartsAtTheFirstFilesFullPath)
{
    confirm("photo.jpg");
    // The stored name is the full path, which the dialog later puts back in its name box.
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
    // Rejecting the dialog must leave the stored name from the first confirmation.
    EXPECT_EQ(platform::fromGbk(fileName()), path("photo.jpg")) << "a cancel leaves the name";
}

TEST_F(IllustrationTest, WhatTheFrameShowsForEachThingTheUserDoes)
{
    // One press of the load button: the name to confirm, or nullptr to cancel; before runs first
    // to set up a file; why, when given, is a piece of the one message the press must raise.
    struct Press {
        const char* confirm; // nullptr: cancel
        std::function<void()> before = {};
        const char* why = nullptr; // a message box saying this is expected
    };
    enum class Look { AsStarted, Red, Blue, Green, Amber };
    // wantName and wantBytes are checked after all presses; needsUnprivileged marks rows that mean
    // nothing when permission bits are ignored.
    struct Row {
        const char* what;
        std::vector<Press> presses;
        const char* wantName; // nullptr: empty
        std::function<base::Bytes()> wantBytes; // empty function: as started
        Look look;
        bool needsUnprivileged = false;
    };
    // The lambdas read jpeg and the others when called, after SetUp has filled them.
    auto red = [&] { return toBytes(jpeg); };
    const char* unknown = "不是本程序认得的图片格式";
    const Row rows[] = {
        {"a JPEG file", {{"photo.jpg"}}, "photo.jpg", red, Look::Red},
        {"a JPEG file with an upper-case extension", {{"upper.JPG"}}, "upper.JPG", red, Look::Red},
        {"a BMP named .jpg", {{"bitmap.jpg"}}, "bitmap.jpg", [&] { return toBytes(bmp); }, Look::Blue},
        {"a PNG", {{"picture.png"}}, "picture.png", [&] { return toBytes(png); }, Look::Green},
        {"a PNG named .jpg", {{"png.jpg"}}, "png.jpg", [&] { return toBytes(png); }, Look::Green},
        {"a WebP", {{"picture.webp"}}, "picture.webp", [&] { return toBytes(webp); }, Look::Amber},
        {"a corrupt file keeps the picture", {{"photo.jpg"}, {"corrupt.jpg", {}, ""}}, "photo.jpg", red, Look::Red},
        {"an empty file keeps the picture",
         {{"photo.jpg"}, {"empty.jpg", {}, "文件是空的"}},
         "photo.jpg",
         red,
         Look::Red},
        {"a text file keeps the picture", {{"photo.jpg"}, {"notes.txt", {}, unknown}}, "photo.jpg", red, Look::Red},
        {"a failure on a fresh start keeps the built-in picture",
         {{"notes.txt", {}, unknown}},
         nullptr,
         {},
         Look::AsStarted},
        {"a file without read permission keeps the picture",
         {{"photo.jpg"},
          {"locked.jpg",
           [&] {
               // Written readable, then made unreadable, so the file exists but cannot be opened.
               write("locked.jpg", jpeg);
               ::chmod(QFile::encodeName(path("locked.jpg")).constData(), 0);
           },
           "无法读取"}},
         "photo.jpg",
         red,
         Look::Red,
         true},
        {"a named pipe keeps the picture (and hangs nothing)",
         {{"photo.jpg"},
          {"pipe.jpg", [&] { ::mkfifo(QFile::encodeName(path("pipe.jpg")).constData(), 0600); }, "这不是一个文件"}},
         "photo.jpg",
         red,
         Look::Red},
        {"a cancel on a fresh start changes nothing", {{nullptr}}, nullptr, {}, Look::AsStarted},
        {"a cancel after a confirmation reads the file as it is now",
         {{"photo.jpg"}, {nullptr, [&] { write("photo.jpg", bmp); }}},
         "photo.jpg",
         [&] { return toBytes(bmp); },
         Look::Blue},
        {"a cancel after a failure reads the last file that loaded",
         {{"photo.jpg"}, {"empty.jpg", {}, "文件是空的"}, {nullptr, [&] { write("photo.jpg", bmp); }}},
         "photo.jpg",
         [&] { return toBytes(bmp); },
         Look::Blue},
        {"a file that disappears between presses: the cancel keeps the picture",
         {{"gone.jpg", [&] { write("gone.jpg", jpeg); }}, {nullptr, [&] { QFile::remove(path("gone.jpg")); }}},
         "gone.jpg",
         red,
         Look::Red},
    };

    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.needsUnprivileged && ::geteuid() == 0) {
            // Permission bits don't stop the superuser; the reading itself is
            // checked with an unprivileged reader in the file tests.
            std::cout << "[ SKIPPED  ] row \"" << r.what << "\": running as root\n";
            continue;
        }
        // photo.jpg is rewritten before each row since the cancel rows replace it with BMP bytes,
        // and the window is rebuilt so each row starts fresh.
        stop();
        write("photo.jpg", jpeg);
        start();
        // Checked per row; if the frame draws nothing, the stored bytes are still compared but the
        // pixel checks below are skipped.
        const bool drawn = framesShowPictures();
        const base::Bytes started = picture();
        const QImage startedLook = grab(w("图片框2"));
        ASSERT_FALSE(started.empty()) << "the window starts with a picture of its own";
        for (const Press& p : r.presses) {
            if (p.before)
                p.before();
            // A new watch for each press, so a message is blamed on the press that raised it.
            MessageWatch messages;
            if (p.confirm)
                confirm(p.confirm);
            else
                cancel();
            if (!p.why) {
                for (const Shown& m : messages.shown)
                    ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
                continue;
            }
            // Exactly one box, titled as the button, giving the reason, naming the file, listing
            // the kinds, all on one line.
            ASSERT_EQ(messages.shown.size(), 1u) << "one message box says why";
            const Shown& m = messages.shown.front();
            EXPECT_EQ(m.title, QStringLiteral("加载课本图片"));
            EXPECT_TRUE(m.text.contains(QString::fromUtf8(p.why))) << m.text.toStdString();
            // The confirm field is the bare name, which the message must contain somewhere.
            EXPECT_TRUE(m.text.contains(QString::fromUtf8(p.confirm))) << "it names the file";
            EXPECT_TRUE(m.text.contains(QStringLiteral("JPEG、PNG、WebP、BMP、GIF、ICO、CUR、PCX")))
                << "it names the kinds taken: " << m.text.toStdString();
            EXPECT_FALSE(m.text.contains(u'\n')) << "one line";
        }
        EXPECT_EQ(platform::fromGbk(fileName()), r.wantName ? path(r.wantName) : QString());
        // Rows without wantBytes expect the bytes the window started with.
        EXPECT_EQ(picture(), r.wantBytes ? r.wantBytes() : started);
        if (!drawn)
            continue;
        if (r.look == Look::AsStarted) {
            // With no new picture the whole frame must look exactly as it did right after start,
            // not merely be close in colour.
            EXPECT_EQ(grab(w("图片框2")), startedLook);
            continue;
        }
        const QColor want = r.look == Look::Red ? kRed
            : r.look == Look::Blue              ? kBlue
            : r.look == Look::Green             ? kGreen
                                                : kAmber;
        // Stretched over the whole frame, corners included.
        for (QPoint at : {QPoint(100, 100), QPoint(3, 3), QPoint(546, 452)})
            EXPECT_TRUE(near(frameAt(at), want))
                << "at " << at.x() << "," << at.y() << ": have " << str(frameAt(at)) << ", want " << str(want);
        // The publisher line stays drawn over whatever the frame shows.
        const QImage label = grab(w("图片框2")).copy(w("透明标签8")->geometry());
        // The darkest grey in the label's area must be nearly black; the picture colours alone
        // stay above that, as qGray gives about 95 for kRed, 71 for kBlue, 110 for kGreen and 151
        // for kAmber, so a value under 40 comes from the drawn line.
        int darkest = 255;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x)
                darkest = std::min(darkest, qGray(label.pixel(x, y)));
        EXPECT_LT(darkest, 40) << "the publisher line is not drawn over the frame";
    }
}

namespace {

// A drag carrying `data` over `target` and, when it is taken, dropped
// there; whether the cursor said yes. The drop's work runs from the event
// loop right after, as it does for a real drop.
bool dragAndDrop(QWidget* target, QMimeData* data, bool drop = true)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The move starts with the enter's answer, as a real drag carries it over, so a target that
    // leaves the move untouched keeps what it said on entering.
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(target, &move);
    // A refusal at entry or move ends the drag there, as the cursor would show no.
    if (!enter.isAccepted() || !move.isAccepted())
        return false;
    // With drop false the drag stops after the move and nothing can change; callers use it to ask
    // only whether the cursor would accept.
    if (drop) {
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        if (!dropped.isAccepted())
            return false;
        // settle lets the queued work of the drop run before the caller checks the picture.
        settle();
    }
    return true;
}

// Returns a new QMimeData the caller owns; the tests wrap each one in unique_ptr.
QMimeData* files(std::initializer_list<QString> paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// 30x20, a size unlike the 40x30 files, holding only a QImage and no encoded bytes.
QMimeData* imageData(QColor colour)
{
    auto* data = new QMimeData;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(colour);
    data->setImageData(image);
    return data;
}

// Carries bytes under a single MIME type, as an application offering an encoded picture does.
QMimeData* rawData(const char* mime, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mime), bytes);
    return data;
}

} // namespace

TEST_F(IllustrationTest, DroppingAPictureFileLoadsItAsTheDialogWould)
{
    ASSERT_TRUE(form->window()->acceptDrops()) << "the window must be a drop target at all";
    // Without drawing, the frame colour check below would mean nothing, so the test stops here
    // instead of skipping it.
    ASSERT_TRUE(framesShowPictures());
    auto* editor = dynamic_cast<cover::EditBoxWidget*>(w("编辑框2"));
    ASSERT_TRUE(editor);
    // The box's text is kept to show the drop over its editor did not add the file name to it.
    const std::string text = editor->content();

    // Over the cover, and over an edit box, which would otherwise take the
    // file's name as text.
    std::unique_ptr<QMimeData> photo(files({path("photo.jpg")}));
    ASSERT_TRUE(dragAndDrop(w("图片框2"), photo.get()));
    EXPECT_EQ(picture(), toBytes(jpeg));
    EXPECT_EQ(platform::fromGbk(fileName()), path("photo.jpg"));
    std::unique_ptr<QMimeData> bitmap(files({path("bitmap.jpg")}));
    // Dropped on the editor widget inside the box, where a text editor would normally take a URL
    // as text.
    ASSERT_TRUE(dragAndDrop(editor->editor(), bitmap.get()));
    EXPECT_EQ(picture(), toBytes(bmp));
    EXPECT_EQ(editor->content(), text) << "the drop became text in the box";
    EXPECT_TRUE(near(frameAt({100, 100}), kBlue));

    // As after a confirmation, a cancel reads the dropped file as it is now.
    write("bitmap.jpg", jpeg);
    // The cancel reloads bitmap.jpg, now holding JPEG bytes, because the drop set it as the stored
    // file name.
    cancel();
    EXPECT_EQ(picture(), toBytes(jpeg));
}

TEST_F(IllustrationTest, WhatIsNotAPictureIsRefusedAtTheCursor)
{
    const base::Bytes before = picture();
    struct Row {
        const char* what;
        std::function<QMimeData*()> make;
    };
    const Row rows[] = {
        {"a text file", [&] { return files({path("notes.txt")}); }},
        {"a file that is no picture whatever its name", [&] { return files({path("empty.jpg")}); }},
        {"a folder", [&] { return files({path("sub")}); }},
        {"plain text",
         [] {
             auto* d = new QMimeData;
             d->setText(QStringLiteral("语文"));
             return d;
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The same data is offered over each target in turn; drop is false, so a wrong acceptance
        // changes nothing for the next target.
        std::unique_ptr<QMimeData> data(r.make());
        for (const char* over : {"图片框1", "图片框2", "透明标签8"})
            EXPECT_FALSE(dragAndDrop(w(over), data.get(), false)) << "taken over " << over;
        EXPECT_FALSE(dragAndDrop(form->window(), data.get(), false));
    }
    // No drop was ever made, so the picture must still be the one the window started with.
    EXPECT_EQ(picture(), before);
}

TEST_F(IllustrationTest, PastedOrDroppedImageDataShowsInTheFrame)
{
    ASSERT_TRUE(framesShowPictures());
    // One watch for the whole test: no box is expected until the clipboard holds only text.
    MessageWatch messages;
    // Image data comes from no file: a later cancel keeps it.
    confirm("photo.jpg");
    ASSERT_EQ(picture(), toBytes(jpeg));

    // Pasted with the key, the focus in an edit box.
    auto* editor = dynamic_cast<cover::EditBoxWidget*>(w("编辑框2"));
    ASSERT_TRUE(editor);
    const std::string text = editor->content();
    // setMimeData hands the data to the clipboard, which owns it from then on.
    QApplication::clipboard()->setMimeData(imageData(kBlue));
    // Activated so the focus set next takes effect; the focus widget is asserted before the keys
    // are sent to it.
    form->window()->activateWindow();
    editor->editor()->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), editor->editor());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
    settle();
    EXPECT_EQ(editor->content(), text);
    // A pasted picture leaves the stored file name empty.
    EXPECT_EQ(fileName(), std::string());
    EXPECT_TRUE(near(frameAt({100, 100}), kBlue));
    cancel();
    EXPECT_TRUE(near(frameAt({100, 100}), kBlue)) << "a cancel replaced the pasted picture";

    // Dropped, as a browser or an image editor offers it: the encoded
    // bytes, or only an image the toolkit knows.
    std::unique_ptr<QMimeData> red(imageData(kRed));
    // Dropped over 图片框1, the cover itself, the image still shows in the illustration frame.
    ASSERT_TRUE(dragAndDrop(w("图片框1"), red.get()));
    EXPECT_TRUE(near(frameAt({100, 100}), kRed));
    std::unique_ptr<QMimeData> encodedPng(rawData("image/png", png));
    ASSERT_TRUE(dragAndDrop(w("图片框2"), encodedPng.get()));
    EXPECT_TRUE(near(frameAt({100, 100}), kGreen));
    // The PNG bytes are stored as they came rather than re-encoded.
    EXPECT_EQ(picture(), toBytes(png)) << "the bytes as they came";

    // A clipboard without a picture: said so, and nothing changes.
    for (const Shown& m : messages.shown)
        ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
    // Cleared so that only the message from the text paste is counted.
    messages.shown.clear();
    QApplication::clipboard()->setText(QStringLiteral("语文"));
    const base::Bytes before = picture();
    // Called directly; with only text on the clipboard it shows one box titled 粘贴图片 and leaves the
    // picture alone.
    app::pasteIllustration(*form);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown.front().title, QStringLiteral("粘贴图片"));
    EXPECT_EQ(picture(), before);
    // Emptied so the text does not stay on the clipboard for later tests.
    QApplication::clipboard()->clear();
}
