// Every entry and record of the stored layout as built into the program.
#include "testsupport/support.h"

#include "app/core/window_record.h"
#include "base/entry_ids.h"
#include "cover/core/button_settings.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/font_record.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/translabel_settings.h"

#include <gtest/gtest.h>

#include <utility>

using namespace testsupport;

namespace {

// Red goes in the low byte, green in the next and blue in the third. For example, rgb(58, 67, 68)
// is 0x44433A.
base::Colour rgb(int r, int g, int b)
{
    return static_cast<base::Colour>(r | g << 8 | b << 16);
}

const app::core::LayoutEntry& entryNamed(const app::core::StoredLayout& l, const char* name)
{
    // The result of find is dereferenced without a check, so the name must be one that the layout
    // holds.
    return *l.find(idOf(l, name));
}

} // namespace

TEST(StoredLayout, EntriesIdsNamesGeometryFlagsAndBindings)
{
    const app::core::StoredLayout l = storedLayout();
    EXPECT_EQ(l.id, 0x52010001u);
    struct Want {
        std::uint32_t id;
        const char* name;
        std::uint32_t kind;
        std::uint32_t parent;
        int x, y, w, h;
        std::uint32_t flags;
    };
    using namespace base::kind;
    // Only the edit boxes and buttons carry TabStop as well as Visible. 通用对话框1 carries neither
    // flag.
    constexpr std::uint32_t V = app::core::flag::Visible, T = app::core::flag::TabStop;
    // The entries are listed in stored order, not in id order: the window first, then 0x160100A0,
    // 0x1601009F, 0x16010088, and so on. A parent of 0 means the entry sits directly on the
    // window.
    const Want want[] = {
        {0x06010000, "", Window, 0, 50, 50, 819, 868, V},
        {0x160100A0, "透明标签9", TransLabel, 0, 696, 800, 112, 32, V},
        {0x1601009F, "透明标签8", TransLabel, 0x16010038, 414, 416, 128, 24, V},
        {0x16010088, "通用对话框1", CommonDlg, 0x16010038, 374, 64, 104, 48, 0},
        {0x16010038, "图片框2", PicBox, 0x16010021, 2, 352, 550, 456, V},
        {0x16010018, "编辑框6", EditBox, 0, 576, 376, 232, 32, V | T},
        {0x16010019, "透明标签7", TransLabel, 0, 568, 512, 248, 64, V},
        {0x1601001A, "按钮2", Button, 0, 584, 760, 208, 40, V | T},
        {0x1601001B, "透明标签6", TransLabel, 0, 632, 8, 128, 40, V},
        {0x1601001C, "编辑框5", EditBox, 0, 576, 272, 232, 80, V | T},
        {0x1601001D, "编辑框4", EditBox, 0, 645, 243, 56, 24, V | T},
        {0x1601001E, "编辑框3", EditBox, 0, 762, 159, 40, 72, V | T},
        {0x1601001F, "编辑框2", EditBox, 0, 576, 158, 168, 72, V | T},
        {0x16010020, "编辑框1", EditBox, 0, 576, 48, 224, 80, V | T},
        {0x16010021, "图片框1", PicBox, 0, 8, 16, 560, 816, V},
        {0x16010022, "透明标签5", TransLabel, 0x16010021, 181, 267, 240, 80, V},
        {0x16010023, "透明标签4", TransLabel, 0x16010021, 262, 216, 56, 24, V},
        {0x16010024, "透明标签3", TransLabel, 0x16010021, 28, 34, 130, 30, V},
        {0x16010025, "透明标签2", TransLabel, 0x16010021, 403, 164, 26, 35, V},
        {0x16010026, "透明标签1", TransLabel, 0x16010021, 129, 140, 263, 76, V},
        {0x16010029, "按钮1", Button, 0, 576, 576, 224, 40, V | T},
    };
    // The count is asserted before the loop so that want[i] stays in range.
    ASSERT_EQ(l.entries.size(), std::size(want));
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
        const auto& e = l.entries[i];
        const auto& w = want[i];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(e.id, w.id);
        // Stored names are GBK bytes, so each UTF-8 literal is converted before the comparison.
        EXPECT_EQ(e.name, gbk(w.name));
        EXPECT_EQ(e.kind, w.kind);
        EXPECT_EQ(e.parent, w.parent);
        // Comparing as QRect puts all four geometry numbers into a single failure message.
        EXPECT_EQ(QRect(e.left, e.top, e.width, e.height), QRect(w.x, w.y, w.w, w.h));
        EXPECT_EQ(e.flags, w.flags);
        EXPECT_EQ(e.tabOrder, 0);
        EXPECT_EQ(e.eventSource, 0u);
        EXPECT_TRUE(e.comment.empty());
        EXPECT_TRUE(e.tag.empty());
        // Every entry's pointer field is exactly four zero bytes.
        EXPECT_EQ(e.pointer, (base::Bytes{0, 0, 0, 0}));
    }
    // The window binds handler Created at event number 0. The two buttons bind Compose and
    // LoadIllustration at the same event number.
    EXPECT_EQ(l.entries[0].bindings, (std::vector<app::core::EventBinding>{{0, app::core::handler::Created}}));
    EXPECT_EQ(entryNamed(l, "按钮2").bindings,
              (std::vector<app::core::EventBinding>{{0, app::core::handler::Compose}}));
    EXPECT_EQ(entryNamed(l, "按钮1").bindings,
              (std::vector<app::core::EventBinding>{{0, app::core::handler::LoadIllustration}}));
    // Children follow the order their entries stand in the layout, so 0x16010038 comes before the
    // labels 0x16010022..26. 图片框2 is itself a child of 图片框1. The window lists no children even
    // though many entries have parent 0.
    EXPECT_EQ(entryNamed(l, "图片框1").children,
              (std::vector<std::uint32_t>{0x16010038, 0x16010022, 0x16010023, 0x16010024, 0x16010025, 0x16010026}));
    EXPECT_EQ(entryNamed(l, "图片框2").children, (std::vector<std::uint32_t>{0x1601009F, 0x16010088}));
    EXPECT_TRUE(l.entries[0].children.empty());
}

// The ids the code reaches entries by name the stored entries they say.
TEST(StoredLayout, NamedEntryIdsAreTheEntriesOfThoseNames)
{
    const app::core::StoredLayout l = storedLayout();
    namespace e = base::entry;
    // Each named id from base::entry is paired with the name it must reach. Label6, Label7, Label9
    // and the buttons are not among them.
    const std::pair<std::uint32_t, const char*> named[] = {
        {e::EditBox1, "编辑框1"}, {e::EditBox2, "编辑框2"}, {e::EditBox3, "编辑框3"},       {e::EditBox4, "编辑框4"},
        {e::EditBox5, "编辑框5"}, {e::EditBox6, "编辑框6"}, {e::Label1, "透明标签1"},       {e::Label2, "透明标签2"},
        {e::Label3, "透明标签3"}, {e::Label4, "透明标签4"}, {e::Label5, "透明标签5"},       {e::Label8, "透明标签8"},
        {e::PicBox1, "图片框1"},  {e::PicBox2, "图片框2"},  {e::CommonDlg1, "通用对话框1"},
    };
    for (const auto& [id, name] : named) {
        // Here find's result is checked against null, unlike in entryNamed, so a missing id fails
        // the test instead of being dereferenced.
        const app::core::LayoutEntry* entry = l.find(id);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->name, gbk(name)) << std::hex << id;
    }
}

TEST(StoredLayout, WindowRecord)
{
    const app::core::StoredLayout l = storedLayout();
    // The window's record is exactly 115 bytes. Its size is asserted before it is read.
    ASSERT_EQ(l.entries[0].settings.size(), 115u);
    app::core::WindowSettings w;
    ASSERT_EQ(app::core::WindowSettings::read(l.entries[0].settings, w), base::RecordError::None);
    app::core::WindowSettings want;
    want.title = gbk("闲谈客 封面工坊");
    // The comparison is against a default WindowSettings with only the title set, so any other
    // setting that differs from its default fails.
    EXPECT_TRUE(w == want) << "every window setting at its default except the title";
    EXPECT_EQ(l.entries[0].settings[0], 6);
}

TEST(StoredLayout, EditBoxAndButtonRecords)
{
    const app::core::StoredLayout l = storedLayout();
    struct Want {
        const char* name;
        int multiLine;
        int fontHeight; // 0: no font
        int fontWeight;
        const char* content;
    };
    // A fontHeight of 0 means the box stores no font record, so want.font stays empty and only
    // content and multiLine differ from the defaults.
    const Want boxes[] = {
        {"编辑框1", 1, 0, 0, "经全国中小学教材审定委员会         2004年初审通过"},
        {"编辑框2", 0, -48, 700, "语 文"},
        {"编辑框3", 0, -64, 400, "3"},
        {"编辑框4", 0, -16, 400, "必 修"},
        {"编辑框5", 1, 0, 0,
         "vuvovar 课程教材研究所\r\n\r\n中学语文课程教材研究开发中心   著作\r\n\r\nzare中文系 语文教育研究所"},
        {"编辑框6", 0, 0, 0, "人 民 教 育 出 版 社"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        const auto& rec = entryNamed(l, b.name).settings;
        cover::core::EditBoxSettings s;
        ASSERT_EQ(cover::core::EditBoxSettings::read(rec, s), base::RecordError::None);
        cover::core::EditBoxSettings want;
        want.content = gbk(b.content);
        want.multiLine = b.multiLine;
        if (b.fontHeight) {
            cover::core::FontRecord f;
            f.height = b.fontHeight;
            f.weight = b.fontWeight;
            // Every stored font record carries charset 134, so it must be set here too for s ==
            // want to hold.
            f.charSet = 134;
            want.font = f.write();
        }
        EXPECT_TRUE(s == want);
        // The record is 82 fixed bytes plus the font record plus the content. For 编辑框2, the
        // content "语 文" is 2 + 1 + 2 = 5 GBK bytes, giving 82 + font size + 5.
        EXPECT_EQ(rec.size(), 82 + want.font.size() + want.content.size());
    }
    // In GBK, 13 two-byte characters, nine spaces, four digits and five more two-byte characters
    // make 26 + 9 + 4 + 10 = 49 bytes.
    EXPECT_EQ(gbk(boxes[0].content).size(), 49u);
    const std::string five = gbk(boxes[4].content);
    std::size_t breaks = 0;
    // Each search restarts two bytes past the CR LF just found, so four separate pairs are counted
    // in 编辑框5's content.
    for (std::size_t at = five.find("\r\n"); at != std::string::npos; at = five.find("\r\n", at + 2))
        ++breaks;
    EXPECT_EQ(breaks, 4u);

    const std::pair<const char*, const char*> buttons[] = {{"按钮1", "加载课本图片"}, {"按钮2", "生成效果"}};
    for (const auto& [name, caption] : buttons) {
        SCOPED_TRACE(name);
        cover::core::ButtonSettings s;
        ASSERT_EQ(cover::core::ButtonSettings::read(entryNamed(l, name).settings, s), base::RecordError::None);
        cover::core::ButtonSettings want;
        want.caption = gbk(caption);
        EXPECT_TRUE(s == want);
        // A button's record is 28 fixed bytes plus its caption. For example, "生成效果" is four GBK
        // characters, so 28 + 8 = 36.
        EXPECT_EQ(entryNamed(l, name).settings.size(), 28 + want.caption.size());
    }
}

TEST(StoredLayout, PictureBoxDialogAndLabelRecords)
{
    const app::core::StoredLayout l = storedLayout();
    cover::core::PicBoxSettings p1, p2;
    ASSERT_EQ(cover::core::PicBoxSettings::read(entryNamed(l, "图片框1").settings, p1), base::RecordError::None);
    ASSERT_EQ(cover::core::PicBoxSettings::read(entryNamed(l, "图片框2").settings, p2), base::RecordError::None);
    // Both picture boxes share the same border, background, animation and empty data binding. Only
    // the display mode sets them apart.
    for (const auto* p : {&p1, &p2}) {
        EXPECT_EQ(p->borderStyle, 0);
        EXPECT_EQ(p->background, base::kButtonFace);
        EXPECT_TRUE(p->playAnimation);
        EXPECT_TRUE(p->dataSource.empty() && p->dataColumn.empty());
    }
    EXPECT_EQ(p1.displayMode, 0);
    EXPECT_EQ(p2.displayMode, 1);
    // A picture box's record is 32 fixed bytes plus its picture bytes.
    EXPECT_EQ(entryNamed(l, "图片框1").settings.size(), 32 + p1.picture.size());
    EXPECT_EQ(entryNamed(l, "图片框2").settings.size(), 32 + p2.picture.size());

    EXPECT_TRUE(entryNamed(l, "通用对话框1").settings.empty()) << "the dialog host stores no record";

    struct Want {
        const char* name;
        const char* caption;
        int height, weight, italic;
        const char* face;
        base::Colour colour;
        int wrap;
    };
    // A null face marks a label with no font record at all, as for 透明标签9. An empty face means a
    // font record whose face name is empty.
    const Want labels[] = {
        {"透明标签1", "语 文", -80, 700, 0, "宋体", rgb(58, 67, 68), 0},
        {"透明标签2", "3", -48, 700, 0, "", rgb(245, 245, 245), 0},
        {"透明标签3", "经全国中小学教材审定委员会         2004年初审通过", -10, 400, 0, "微软雅黑", 0, 1},
        {"透明标签4", "必 修", -16, 700, 0, "宋体", rgb(240, 240, 240), 0},
        {"透明标签5",
         "vuvovar 课程教材研究所\r\n\r\n中学语文课程教材研究开发中心   著作\r\n\r\nzare中文系 语文教育研究所", -12, 400,
         0, "宋体", rgb(43, 43, 43), 1},
        {"透明标签8", "人 民 教 育 出 版 社", -12, 400, 1, "", 0, 0},
        {"透明标签6", "胡编区", -35, 700, 0, "", rgb(255, 0, 0), 0},
        {"透明标签7", "建议图片上面以白色为主，比如 白云天空", -24, 400, 0, "", 0, 1},
        {"透明标签9", "发布地点：青石书屋", 0, 0, 0, nullptr, 0, 0},
    };
    for (const auto& w : labels) {
        SCOPED_TRACE(w.name);
        cover::core::TransLabelSettings s;
        ASSERT_EQ(cover::core::TransLabelSettings::read(entryNamed(l, w.name).settings, s), base::RecordError::None);
        EXPECT_EQ(s.caption, gbk(w.caption));
        EXPECT_EQ(s.textColour, w.colour);
        EXPECT_EQ(s.wordWrap, w.wrap);
        EXPECT_EQ(s.textEffect, 0);
        EXPECT_EQ(s.hAlign, 0);
        EXPECT_EQ(s.vAlign, 1);
        // Labels without a font record skip the font checks entirely.
        if (!w.face) {
            EXPECT_TRUE(s.font.empty());
            continue;
        }
        const auto f = cover::core::FontRecord::parse(s.font);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->height, w.height);
        EXPECT_EQ(f->weight, w.weight);
        EXPECT_EQ(f->italic, w.italic);
        EXPECT_EQ(f->faceName(), gbk(w.face));
        // Only 透明标签1's font stores charset 0. Every other label's font stores 134.
        EXPECT_EQ(f->charSet, std::string(w.name) == "透明标签1" ? 0 : 134);
    }
}
