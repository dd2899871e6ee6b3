// The cover leaving the window knowingly: the question when the boxes hold
// texts the cover doesn't show yet, the note after a save or a copy, and
// what a drag of the cover carries.
#include "dialog_driver.h"
#include "saving_window_test.h"

#include "app/canvas.h"
#include "app/coveractions.h"
#include "app/coverdrag.h"
#include "app/covernote.h"
#include "app/coverquestion.h"
#include "cover/actions.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/translabel_settings.h"
#include "cover/editboxwidget.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Fixture for the tests below: it reads the cover's subject from 透明标签1, writes 编辑框2 without
// composing, presses the save or copy shortcut inside 编辑框5, and finds the note the window shows
// afterwards.
class CoverOutput : public SavingWindowTest {
protected:
    // Every get and set below addresses a widget by this id, looked up by name in the form's
    // layout.
    std::uint32_t id(const char* name) const { return idOf(form->layout(), name); }
    // The caption comes back in GBK bytes, so callers compare it with gbk(...) results, never with
    // UTF-8 literals.
    std::string subjectOnCover() { return base::asText(form->get(id("透明标签1"), kCaption)); }
    void typeSubject(const char* utf8)
    {
        // Only the box changes, not 透明标签1, so afterwards the boxes and the cover disagree, which
        // is the state cover::textsAwaitCompose reports. settle lets the window take in the change
        // before anything is checked.
        form->set(id("编辑框2"), cover::core::EditBoxSettings::kContent, gbk(utf8));
        settle();
    }
    // Ctrl+S or Ctrl+Shift+C with the focus in an edit box.
    void press(bool save)
    {
        // The key must reach the inner editor, as a user's would. If the name turns out to be
        // another widget type, the cast gives null and the ASSERT returns from press before any
        // key is sent.
        auto* box = dynamic_cast<cover::EditBoxWidget*>(widgetNamed(*form, "编辑框5"));
        ASSERT_TRUE(box);
        // The focus is set and settled first, so the shortcut is handled as coming from a focused
        // edit box.
        box->editor()->setFocus();
        settle();
        const Qt::KeyboardModifiers mods = save ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
        QKeyEvent down(QEvent::KeyPress, save ? Qt::Key_S : Qt::Key_C, mods);
        // sendEvent runs synchronously. Any question or file dialog the shortcut opens runs its
        // own event loop inside this call, which is why tests schedule their whenShown steps
        // before calling press.
        QApplication::sendEvent(box->editor(), &down);
        settle();
    }
    // This is null while no note exists. Tests use that both to see that a note never appeared and
    // to wait for one to be destroyed.
    app::CoverNote* note() const { return form->window()->findChild<app::CoverNote*>(); }

    static constexpr int kCaption = cover::core::TransLabelSettings::kCaption;
};

// Six rows, each in a freshly opened window, answer the waiting-texts question with one of its
// three buttons. Each row then checks what reached the file or the clipboard and what the cover
// shows.
TEST_F(CoverOutput, EachAnswerToTheQuestionTakesItsCover)
{
    // This checks the fixture's own window before the loop starts reopening windows.
    ASSERT_FALSE(cover::textsAwaitCompose(*form)) << "a new window shows its boxes' texts on the cover";
    struct Row {
        const char* what;
        bool save; // else copy
        const char* answer; // the button pressed
        // Typed: the output equals the recomposed canvas and differs from the old one. Shown: the
        // output equals the canvas as it was before typing. Nothing: no image, no file and no
        // note.
        enum { Typed, Shown, Nothing } gives;
    };
    const Row rows[] = {
        {"save, composed first", true, "生成效果后保存", Row::Typed},
        {"save as shown", true, "保存现在的封面", Row::Shown},
        {"save cancelled", true, "取消", Row::Nothing},
        {"copy, composed first", false, "生成效果后复制", Row::Typed},
        {"copy as shown", false, "复制现在的封面", Row::Shown},
        {"copy cancelled", false, "取消", Row::Nothing},
    };
    // Each row saves to its own name (cover0.png to cover5.png), so a file left by an earlier row
    // cannot satisfy a later row's checks.
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        open(app::systemHandlers({}));
        // Clearing the clipboard keeps an image copied by an earlier row from passing for this
        // row's copy, or from spoiling the null check of a cancelled row.
        QApplication::clipboard()->clear();
        const std::string before = subjectOnCover();
        // This is the picture the Shown rows must reproduce, taken before the subject is typed.
        const QImage shown = app::canvasImage(*form);
        typeSubject("英语");
        ASSERT_TRUE(cover::textsAwaitCompose(*form));

        QString asked;
        QStringList buttons;
        // The step runs inside the question's own loop. It records the title and the text joined
        // by '|' and collects every button label. If the row's answer matches no label, the box is
        // rejected instead, so the loop still ends.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            asked = box->windowTitle() + u'|' + box->text();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                if (b->text() == QString::fromUtf8(r.answer))
                    chosen = b;
            }
            ASSERT_TRUE(box->defaultButton());
            EXPECT_TRUE(box->defaultButton()->text().startsWith(u"生成效果后")) << "composing first is the default";
            if (chosen)
                chosen->click();
            else
                box->reject();
        });
        const QString file = path(QStringLiteral("cover%1.png").arg(n++));
        // No file dialog opens after a cancel, so for those rows the step is Optional and lapses
        // after 3000 ms without failing the test.
        if (r.save)
            whenShown<QFileDialog>([&](QFileDialog* d) { typeNameAndEnter(d, file); }, 3000,
                                   r.gives == Row::Nothing ? Need::Optional : Need::Required);
        press(r.save);

        const QString verb = r.save ? QStringLiteral("保存") : QStringLiteral("复制");
        // For a save the title is 保存封面, and for a copy it is 复制封面.
        EXPECT_EQ(asked, verb + QStringLiteral("封面|") + QString::fromUtf8(app::kWaitingTextsQuestion));
        // Both lists are sorted, so only the set of labels is compared, not their order on the
        // box.
        buttons.sort();
        QStringList want{QStringLiteral("生成效果后") + verb, verb + QStringLiteral("现在的封面"),
                         QStringLiteral("取消")};
        want.sort();
        EXPECT_EQ(buttons, want);
        // A null QImage here means nothing was written or copied.
        const QImage taken = r.save ? QImage(file) : QApplication::clipboard()->image();
        switch (r.gives) {
        case Row::Typed:
            EXPECT_EQ(subjectOnCover(), gbk("英语")) << "composed as 生成效果 does";
            ASSERT_FALSE(taken.isNull());
            // Converting both sides to RGB32 compares pixels only, whatever format the PNG or the
            // clipboard hands back.
            EXPECT_EQ(taken.convertToFormat(QImage::Format_RGB32),
                      app::canvasImage(*form).convertToFormat(QImage::Format_RGB32));
            // Without this check a Typed row could pass with the old cover whenever typing changed
            // nothing visible.
            EXPECT_NE(taken.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
            break;
        case Row::Shown:
            EXPECT_EQ(subjectOnCover(), before);
            ASSERT_FALSE(taken.isNull());
            EXPECT_EQ(taken.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
            break;
        case Row::Nothing:
            EXPECT_EQ(subjectOnCover(), before);
            EXPECT_TRUE(taken.isNull()) << "nothing saved or copied";
            EXPECT_FALSE(QFile::exists(file));
            EXPECT_FALSE(note()) << "no note for what did not happen";
            break;
        }
    }
}

// For a save and then for a copy, a note must appear with the right text, sit beside the cover,
// ignore the mouse and vanish unaided. A failed save must show no note.
TEST_F(CoverOutput, ANoteSaysWhatHappenedAndGoesAwayByItself)
{
    const QRect cover = widgetNamed(*form, "图片框1")->geometry();
    struct Row {
        bool save;
        QString file, says;
    };
    // The save note names the file alone, without its folder.
    const Row rows[] = {
        {true, path(QStringLiteral("数学7.png")), QStringLiteral("已保存：数学7.png")},
        {false, {}, QStringLiteral("封面已复制")},
    };
    // Both rows share one window. The second starts only after the first note is gone, because the
    // wait at the end of each row must succeed first.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.says.toStdString());
        if (r.save)
            whenShown<QFileDialog>([&](QFileDialog* d) { typeNameAndEnter(d, r.file); });
        press(r.save);
        ASSERT_TRUE(waitFor([&] { return note() && note()->isVisible(); })) << "no note";
        EXPECT_EQ(note()->text(), r.says);
        // Beside the cover, never over it (it is not in the saved picture
        // either way), and inside the window.
        const QRect at = note()->geometry();
        // Being strictly right of the cover's right edge is what "beside" means here.
        EXPECT_GT(at.left(), cover.right());
        EXPECT_TRUE(note()->parentWidget()->rect().contains(at));
        EXPECT_TRUE(note()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "it must not catch clicks";
        // The note must be destroyed, not only hidden, within its shown time plus 2000 ms of
        // slack.
        EXPECT_TRUE(waitFor([&] { return !note(); }, app::CoverNote::kShownMs + 2000)) << "the note stayed";
    }

    // A save that fails says so in a message box, and notes nothing.
    QFile blocker(path("blocker"));
    // A plain file named blocker stands where the save path needs a folder, so writing
    // blocker/cover.png cannot succeed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both steps poll every 10 ms. The file dialog appears first and takes the name, and the error
    // box that follows is accepted.
    whenShown<QMessageBox>([](QMessageBox* box) { box->accept(); });
    whenShown<QFileDialog>([&](QFileDialog* d) { typeNameAndEnter(d, path("blocker/cover.png")); });
    press(true);
    EXPECT_FALSE(note());
}

TEST_F(CoverOutput, ADragCarriesTheCoverAsPictureAndAsAFileNamedAsASaveWould)
{
    // Boxes and labels get the same texts, so nothing awaits composing and the cover shows 数学 and
    // 7, which the drag's file name must follow.
    form->set(id("编辑框2"), cover::core::EditBoxSettings::kContent, gbk("数学"));
    form->set(id("透明标签1"), kCaption, gbk("数学"));
    form->set(id("编辑框3"), cover::core::EditBoxSettings::kContent, gbk("7"));
    form->set(id("透明标签2"), kCaption, gbk("7"));
    settle();
    QString folder;
    {
        // The block scopes the CoverDrag. Leaving it destroys the drag, after which the folder
        // must be gone.
        app::CoverDrag drag(*form);
        const std::unique_ptr<QMimeData> data = drag.coverData();
        ASSERT_TRUE(data);
        folder = drag.folder();
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // Masking with owner and others together and expecting owner means the owner has read,
        // write and execute, and the group and others have none of them.
        EXPECT_EQ(QFileInfo(folder).permissions() & (others | owner), owner) << "the folder is the user's alone";
        ASSERT_EQ(data->urls().size(), 1);
        const QString file = data->urls().front().toLocalFile();
        EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("数学7.png"));
        EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray png = data->data(QStringLiteral("image/png"));
        // The URL's file and the image/png payload must be the same bytes, not two separate
        // encodings of the picture.
        EXPECT_EQ(f.readAll(), png) << "the file and the picture data are one PNG";
        EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32),
                  app::canvasImage(*form).convertToFormat(QImage::Format_RGB32));
    }
    // Checked after the scope ends, so this holds only if destroying CoverDrag removes its folder.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder goes with the window";
}

} // namespace
