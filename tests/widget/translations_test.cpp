// The toolkit's own texts in Simplified Chinese, whatever the locale: with
// the translations the program's start-up installs, the open dialog of
// "加载课本图片", an edit box's context menu and a message box's buttons
// carry no English words. ctest runs this file under C, C.UTF-8 and
// zh_CN.UTF-8 too (tests/widget/CMakeLists.txt).
#include "dialog_driver.h"
#include "testsupport/support.h"

#include "app/identity.h"
#include "cover/commondlghost.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The translations as the program's start-up installs them; none afterwards,
// so the other tests see the toolkit's defaults.
class ChineseToolkitTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app::installChineseTranslations())
            << "Qt's Chinese translations are missing (package qt6-translations-l10n)";
    }
    void TearDown() override
    {
        rejectOpenDialogs();
        for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// A text as a user reads it: without its mnemonic ("打开(&O)" reads "打开")
// and without the shortcut a menu shows after a tab.
QString readable(QString text)
{
    text = text.section(u'\t', 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(u'&');
    return text.trimmed();
}

// Chinese: at least one Han character and no Latin word.
bool chinese(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    const QString r = readable(text);
    return r.contains(han) && !r.contains(latin);
}

} // namespace

TEST_F(ChineseToolkitTexts, TheOpenDialogOfTheIllustrationButton)
{
    auto form = buildStoredForm();
    ASSERT_TRUE(form);
    auto* host = qobject_cast<cover::CommonDlgHost*>(widgetNamed(*form, "通用对话框1"));
    ASSERT_TRUE(host);

    bool ran = false;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        ran = true;
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("打开"));
        auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(box);
        const auto buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        for (QAbstractButton* b : buttons)
            EXPECT_TRUE(chinese(b->text())) << b->text().toStdString();
        EXPECT_EQ(readable(box->button(QDialogButtonBox::Open)->text()), QString::fromUtf8("打开"));
        EXPECT_EQ(readable(box->button(QDialogButtonBox::Cancel)->text()), QString::fromUtf8("取消"));

        // The labels beside the boxes ("Look in", "File name", "Files of type").
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = d->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_TRUE(label) << name;
            EXPECT_TRUE(chinese(label->text())) << name << ": " << label->text().toStdString();
        }
        // The detail view's column headings.
        auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(tree);
        auto* model = tree->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            EXPECT_TRUE(chinese(heading)) << "column " << c << ": " << heading.toStdString();
        }
        d->reject();
    });
    EXPECT_FALSE(host->open());
    EXPECT_TRUE(ran);
}

TEST_F(ChineseToolkitTexts, AnEditBoxsContextMenuAndAMessageBoxsButtons)
{
    QLineEdit edit(QStringLiteral("文字"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_TRUE(menu);
    int entries = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        ++entries;
        EXPECT_TRUE(chinese(a->text())) << a->text().toStdString();
    }
    EXPECT_GE(entries, 6) << "undo, redo, cut, copy, paste, delete, select all";

    QMessageBox box(QMessageBox::Warning, QString::fromUtf8("加载课本图片"), QString::fromUtf8("说明"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    for (QAbstractButton* b : box.buttons())
        EXPECT_TRUE(chinese(b->text())) << b->text().toStdString();
}
