// The cover out of the window: Ctrl+S through the save dialog, the copy,
// and the context menu that offers them over the cover.
#include "dialog_driver.h"
#include "saving_window_test.h"

#include "app/canvas.h"
#include "app/coveractions.h"
#include "cover/actions.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/translabel_settings.h"
#include "cover/editboxwidget.h"
#include "platform/gbk.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace testsupport;

namespace {

class CoverFile : public SavingWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The Pictures folder as the desktop names it, through the XDG file.
        ASSERT_TRUE(QDir().mkpath(path("图片")));
        ASSERT_TRUE(QDir().mkpath(path("config")));
        QFile dirs(path("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(("XDG_PICTURES_DIR=\"" + path("图片") + "\"\n").toUtf8());
        dirs.close();
        SavingWindowTest::SetUp();
    }
    void press(int key, Qt::KeyboardModifiers mods)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = form->window();
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &up);
        settle();
    }
    // Ctrl+S with the focus in an edit box; `inDialog` does what the user
    // does in the save dialog.
    void saveWith(std::function<void(QFileDialog*)> inDialog)
    {
        auto* box = dynamic_cast<cover::EditBoxWidget*>(widgetNamed(*form, "编辑框5"));
        ASSERT_TRUE(box);
        box->editor()->setFocus();
        settle();
        bool shown = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            shown = true;
            inDialog(d);
        });
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(shown) << "no save dialog";
    }
    QImage clipboardCover()
    {
        press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        return QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    }
    // The label shows the text, as 生成效果 puts it there from its box
    // (so nothing waits to be composed when the cover is saved).
    void setCaption(const char* label, const char* utf8)
    {
        const char* box = std::string_view(label) == "透明标签1" ? "编辑框2" : "编辑框3";
        form->set(idOf(form->layout(), box), cover::core::EditBoxSettings::kContent, gbk(utf8));
        form->set(idOf(form->layout(), label), cover::core::TransLabelSettings::kCaption, gbk(utf8));
        settle();
    }
};

// The largest difference of any channel of any pixel, and the mean.
struct Difference {
    int largest = 0;
    double mean = 0;
};
Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16}) {
                const int delta = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
                d.largest = std::max(d.largest, delta);
                sum += delta;
            }
        }
    d.mean = double(sum) / (3.0 * a.width() * a.height());
    return d;
}

// The luminance quantisation table of a JPEG file, in natural order;
// empty when there is none.
std::vector<int> luminanceTable(const QByteArray& jpeg)
{
    static constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
    for (qsizetype i = 2; i + 4 <= jpeg.size() && b[i] == 0xFF;) {
        const int marker = b[i + 1];
        const qsizetype length = (b[i + 2] << 8) | b[i + 3];
        if (marker == 0xDB && i + 4 + 65 <= jpeg.size() && b[i + 4] == 0x00) { // 8-bit, table 0
            std::vector<int> table(64);
            for (int k = 0; k < 64; ++k)
                table[static_cast<std::size_t>(kZigzag[k])] = b[i + 5 + k];
            return table;
        }
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return {};
}

// The table a JPEG writer makes at `quality` from the example luminance
// table of the JPEG standard (the usual scaling of the IJG library).
std::vector<int> luminanceTableAt(int quality)
{
    static constexpr int kExample[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                         14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                         18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                         49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> table;
    for (int v : kExample)
        table.push_back(std::clamp((v * scale + 50) / 100, 1, 255));
    return table;
}

} // namespace

TEST_F(CoverFile, TheSaveDialogProposesSubjectAndVolumeWhereTheLastSaveWent)
{
    setCaption("透明标签1", "数学");
    setCaption("透明标签2", " 7\r\n");
    EXPECT_EQ(app::proposedCoverName(*form), QStringLiteral("数学7.png"));
    saveWith([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("保存封面"));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->parentWidget(), form->window());
        EXPECT_EQ(nameBox(d)->text(), QStringLiteral("数学7.png"));
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(path("图片")).canonicalPath())
            << "the first save of a run starts in the Pictures folder";
        ASSERT_TRUE(QDir().mkpath(path("封面")));
        typeNameAndEnter(d, path("封面/first.png"));
    });
    EXPECT_TRUE(QFile::exists(path("封面/first.png")));

    // A name the file system can't hold is made one it can.
    setCaption("透明标签1", "语/文:");
    setCaption("透明标签2", "3*");
    saveWith([&](QFileDialog* d) {
        EXPECT_EQ(nameBox(d)->text(), QStringLiteral("语文3.png"));
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(path("封面")).canonicalPath())
            << "later saves start where the last one went";
        d->reject();
    });
    setCaption("透明标签1", "");
    setCaption("透明标签2", " ");
    EXPECT_EQ(app::proposedCoverName(*form), QStringLiteral("封面.png"));
}

TEST_F(CoverFile, CtrlSWritesTheCoverTheClipboardCopyGives)
{
    // A cover with its own text on it, so a stale or blank picture shows.
    setCaption("透明标签1", "数学");
    const QImage copied = clipboardCover();
    ASSERT_EQ(copied.size(), QSize(560, 816));

    struct Row {
        const char* typed;
        const char* written; // the file that must appear
        const char* format; // as the bytes say
    };
    const Row rows[] = {
        {"cover.png", "cover.png", "png"},    {"cover.jpg", "cover.jpg", "jpeg"},
        {"COVER.JPEG", "COVER.JPEG", "jpeg"}, {"plain", "plain.png", "png"}, // no extension: the chosen kind's
        {"other.bmp", "other.bmp", "png"}, // any other: PNG
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        saveWith([&](QFileDialog* d) { typeNameAndEnter(d, path(r.typed)); });
        QFile file(path(r.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(std::string_view(r.format) == "png" ? "\x89PNG" : "\xFF\xD8\xFF"));
        const QImage saved = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), copied.size());
        if (std::string_view(r.format) == "png") {
            EXPECT_EQ(saved, copied) << "pixel for pixel";
        } else {
            EXPECT_EQ(luminanceTable(bytes), luminanceTableAt(92)) << "not written at quality 92";
            // Every pixel near, on the whole very near.
            const Difference d = difference(saved, copied);
            EXPECT_LT(d.largest, 96);
            EXPECT_LT(d.mean, 2.0);
        }
    }
    // Nothing else appeared beside them (no temporary file left).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), std::size(rows));
}

TEST_F(CoverFile, AFailingSaveSaysSoAndLeavesNoFile)
{
    // A folder that is a file: nothing can be created under it, not even by
    // the superuser.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString said;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        said = box->windowTitle() + u'|' + box->text();
        box->accept();
    });
    saveWith([&](QFileDialog* d) { typeNameAndEnter(d, path("blocker/cover.png")); });
    EXPECT_TRUE(said.startsWith(QStringLiteral("保存封面|无法保存“cover.png”"))) << said.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"blocker"});

    // A write that fails on the way leaves a file of that name as it was,
    // and nothing beside it.
    QFile old(path("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString why;
    EXPECT_FALSE(app::writeCoverFile(QImage(), path("old.png"), &why));
    EXPECT_FALSE(why.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"blocker", "old.png"}));
}

TEST_F(CoverFile, TheCoversContextMenu)
{
    const QStringList want{"保存封面…\tCtrl+S", "复制封面\tCtrl+Shift+C", "粘贴图片\tCtrl+Shift+V",
                           "恢复默认插图",      "长文字自动缩小",         "封面样式"};
    // The menu the right button brings up over a widget, its entries and
    // whether pasting is offered; `choose` picks an entry by its start.
    bool restoreEnabled = false;
    auto menuOver = [&](QWidget* w, const QString& choose = {}) {
        QStringList entries;
        bool pasteEnabled = false;
        whenShown<QMenu>(
            [&](QMenu* menu) {
                QAction* chosen = nullptr;
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator())
                        continue;
                    entries << a->text();
                    if (a->text().startsWith(u"粘贴"))
                        pasteEnabled = a->isEnabled();
                    if (a->text().startsWith(u"恢复"))
                        restoreEnabled = a->isEnabled();
                    if (!choose.isEmpty() && a->text().startsWith(choose))
                        chosen = a;
                }
                if (!chosen) {
                    menu->close();
                    return;
                }
                menu->setActiveAction(chosen);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
            },
            3000, Need::Optional);
        const QPoint at = w->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        settle();
        return std::pair{entries, pasteEnabled};
    };

    for (const char* over : {"图片框1", "图片框2", "透明标签1", "透明标签8"}) {
        SCOPED_TRACE(over);
        const auto [entries, pasteEnabled] = menuOver(widgetNamed(*form, over));
        EXPECT_EQ(entries, want);
        EXPECT_FALSE(pasteEnabled) << "nothing to paste";
        EXPECT_FALSE(restoreEnabled) << "the default picture shows already";
    }
    // The edit panel keeps its own menus.
    auto* box = dynamic_cast<cover::EditBoxWidget*>(widgetNamed(*form, "编辑框2"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(menuOver(box->editor()).first.contains(want.front()));

    // 复制封面 copies what Ctrl+Shift+C does.
    QApplication::clipboard()->clear();
    menuOver(widgetNamed(*form, "图片框1"), QStringLiteral("复制封面"));
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied, app::canvasImage(*form).convertToFormat(QImage::Format_RGB32));

    // 粘贴图片 is offered once there is a picture, and shows it.
    const auto frame = base::entry::PicBox2;
    const base::Bytes builtIn = base::asBytesValue(form->get(frame, cover::core::PicBoxSettings::kPicture));
    EXPECT_TRUE(menuOver(widgetNamed(*form, "图片框2")).second);
    menuOver(widgetNamed(*form, "图片框2"), QStringLiteral("粘贴图片"));
    const base::Bytes pasted = base::asBytesValue(form->get(frame, cover::core::PicBoxSettings::kPicture));
    EXPECT_NE(pasted, builtIn);
    EXPECT_FALSE(pasted.empty());
    menuOver(widgetNamed(*form, "图片框2"));
    EXPECT_TRUE(restoreEnabled) << "another picture shows";

    // 恢复默认插图 brings the built-in picture back, and a cancel in the
    // open dialog then keeps it.
    form->set(base::entry::CommonDlg1, cover::core::CommonDlgSettings::kFileName, std::string("/nowhere/photo.jpg"));
    menuOver(widgetNamed(*form, "透明标签8"), QStringLiteral("恢复默认插图"));
    EXPECT_EQ(base::asBytesValue(form->get(frame, cover::core::PicBoxSettings::kPicture)), builtIn);
    EXPECT_EQ(base::asText(form->get(base::entry::CommonDlg1, cover::core::CommonDlgSettings::kFileName)),
              std::string());
    menuOver(widgetNamed(*form, "图片框2"));
    EXPECT_FALSE(restoreEnabled) << "greyed again once the default is back";
}

TEST_F(CoverFile, SaveFromTheMenuWritesTheSameFile)
{
    whenShown<QMenu>([](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->text().startsWith(u"保存封面")) {
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
            }
    });
    whenShown<QFileDialog>([&](QFileDialog* d) { typeNameAndEnter(d, path("menu.png")); });
    QWidget* canvas = widgetNamed(*form, "图片框1");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), canvas->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(canvas, &event);
    settle();
    EXPECT_EQ(QImage(path("menu.png")).convertToFormat(QImage::Format_RGB32), clipboardCover());
}

TEST_F(CoverFile, LongTextsShrinkFromTheMenuAndTheSharpKindSavesAt2x)
{
    // Chooses the menu's fitting entry over the cover; whether it was checked.
    auto chooseFitting = [&] {
        bool wasChecked = false;
        whenShown<QMenu>([&](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->text() == u"长文字自动缩小") {
                    wasChecked = a->isChecked();
                    menu->setActiveAction(a);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &enter);
                }
        });
        QWidget* canvas = widgetNamed(*form, "图片框1");
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), canvas->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(canvas, &event);
        settle();
        return wasChecked;
    };

    setCaption("透明标签1", "数学与逻辑");
    const QImage cut = app::canvasImage(*form);
    EXPECT_EQ(app::cutTexts(*form), std::vector<int>{1});
    EXPECT_FALSE(chooseFitting());
    EXPECT_TRUE(app::textsShrinkToFit(*form));
    EXPECT_TRUE(app::cutTexts(*form).empty());
    EXPECT_NE(app::canvasImage(*form), cut);

    // 高清 saves the same cover at twice the pixels across.
    saveWith([&](QFileDialog* d) {
        EXPECT_EQ(d->nameFilters().value(1), QStringLiteral("PNG 图片（高清） (*.png)"));
        d->selectNameFilter(d->nameFilters().value(1));
        typeNameAndEnter(d, path("sharp"));
    });
    const QImage sharp = QImage(path("sharp.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(sharp.size(), QSize(1120, 1632));
    EXPECT_EQ(sharp, app::canvasImage(*form, 2));

    EXPECT_TRUE(chooseFitting());
    EXPECT_FALSE(app::textsShrinkToFit(*form));
    EXPECT_EQ(app::canvasImage(*form), cut);
}

TEST_F(CoverFile, AStyleFromTheMenuRedrawsTheCoverWithTheTextsAsComposed)
{
    // Picks `style` in the menu's 封面样式 over the cover; the styles it
    // offered and the one ticked before.
    auto chooseStyle = [&](const QString& style) {
        QStringList offered, ticked;
        whenShown<QMenu>([&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a->text() != u"封面样式" || !a->menu())
                    continue;
                for (QAction* s : a->menu()->actions()) {
                    offered << s->text();
                    if (s->isChecked())
                        ticked << s->text();
                }
                for (QAction* s : a->menu()->actions())
                    if (s->text() == style)
                        s->trigger();
            }
            menu->close();
        });
        QWidget* canvas = widgetNamed(*form, "透明标签5");
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), canvas->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(canvas, &event);
        settle();
        return std::pair{offered, ticked};
    };
    auto captions = [&] {
        QStringList all;
        for (std::uint32_t label : cover::coverTextLabels())
            all << platform::fromGbk(base::asText(form->get(label, cover::core::TransLabelSettings::kCaption)));
        return all;
    };

    // 数学 composed as the subject, then another subject typed but not composed.
    setCaption("透明标签1", "数学");
    form->set(idOf(form->layout(), "编辑框2"), cover::core::EditBoxSettings::kContent, gbk("物理"));
    settle();
    const QStringList composed = captions();
    const QImage yuwen = app::canvasImage(*form);

    const auto [offered, ticked] = chooseStyle(QStringLiteral("数学"));
    EXPECT_EQ(offered, QStringList({"语文", "数学", "英语", "物理", "化学", "历史"}));
    EXPECT_EQ(ticked, QStringList{"语文"});
    EXPECT_EQ(app::coverStyle(*form), 1u);
    EXPECT_EQ(captions(), composed);
    const QImage shuxue = app::canvasImage(*form);
    EXPECT_NE(shuxue.copy(0, 0, 553, 130), yuwen.copy(0, 0, 553, 130)) << "the band is redrawn";
    EXPECT_EQ(shuxue.copy(2, 352, 550, 456), yuwen.copy(2, 352, 550, 456)) << "the illustration is not";
    EXPECT_EQ(chooseStyle(QString()).second, QStringList{"数学"});

    // The copy and the 2x save are the cover in that style (the box agrees
    // with the cover again, so nothing asks which cover is meant).
    form->set(idOf(form->layout(), "编辑框2"), cover::core::EditBoxSettings::kContent, gbk("数学"));
    settle();
    EXPECT_EQ(clipboardCover(), shuxue);
    saveWith([&](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters().value(1));
        typeNameAndEnter(d, path("sharp.png"));
    });
    const QImage sharp = QImage(path("sharp.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(sharp, app::canvasImage(*form, 2));
    const QColor top = sharp.pixelColor(560, 4);
    EXPECT_GT(top.blue(), top.red() + 60) << "a blue band at 2x too";

    // 语文 brings back the cover as it was.
    chooseStyle(QStringLiteral("语文"));
    EXPECT_EQ(app::canvasImage(*form), yuwen);
}
