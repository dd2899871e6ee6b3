// Settings records of every kind: round trips, refusal of a higher version,
// refusal of a record cut inside any fixed field, and older versions.
#include "app/core/window_record.h"
#include "cover/core/button_settings.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/font_record.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/translabel_settings.h"

#include <gtest/gtest.h>

using namespace base;
using namespace app::core;
using namespace cover::core;

namespace {

// Writes the record, then checks: it reads back equal; a version one above
// the writer's is refused; every cut inside the record's fixed part (which
// ends `fixedEnd` bytes in) is refused; and so is every cut inside the
// counted fields that follow.
template <class S>
void checkRecord(const S& sample, std::size_t fixedEnd)
{
    const Bytes rec = sample.write();
    S back;
    ASSERT_EQ(S::read(rec, back), RecordError::None);
    EXPECT_TRUE(back == sample);

    Bytes higher = rec;
    higher[0] = static_cast<std::uint8_t>(S::kVersion + 1);
    EXPECT_EQ(S::read(higher, back), RecordError::VersionTooHigh);
    Bytes negative = rec; // 0xFFFFFFFF taken as unsigned is far above
    negative[0] = negative[1] = negative[2] = negative[3] = 0xFF;
    EXPECT_EQ(S::read(negative, back), RecordError::VersionTooHigh);

    for (std::size_t cut = 1; cut < rec.size(); ++cut) {
        const Bytes part(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(S::read(part, back), RecordError::Truncated) << "have a record cut at " << cut << " of " << rec.size()
                                                               << " (fixed part " << fixedEnd << "), want it refused";
    }
}

Bytes sampleFont()
{
    FontRecord f;
    f.height = -48;
    f.weight = 700;
    f.charSet = 134;
    f.setFaceName("\xCB\xCE\xCC\xE5"); // 宋体
    return f.write();
}

} // namespace

TEST(Records, WindowRoundTripAndRefusals)
{
    WindowSettings w;
    w.title = "\xCF\xD0\xCC\xB8\xBF\xCD \xB7\xE2\xC3\xE6\xB9\xA4\xB7\xBB"; // 闲谈客 封面工坊
    w.className = "cls";
    w.icon = {1, 2, 3};
    w.helpFile = "h";
    checkRecord(w, 76);
    WindowSettings plain;
    plain.title = w.title;
    EXPECT_EQ(plain.write().size(), 115u) << "the main window's record is 115 bytes";
}

TEST(Records, WindowOlderVersionsKeepDefaultsOfAbsentFields)
{
    // Version 1 lacks show-in-taskbar and everything after it up to the
    // counted fields; those keep their defaults.
    ByteWriter w;
    w.u32(1);
    for (int i = 0; i < 13; ++i)
        w.i32(i == 0 ? 5 : 0); // border style 5, the rest 0
    for (int i = 0; i < 5; ++i)
        w.u32(0); // picture, icon, music, title, help file
    WindowSettings s;
    ASSERT_EQ(WindowSettings::read(w.data(), s), RecordError::None);
    EXPECT_EQ(s.borderStyle, 5);
    EXPECT_EQ(s.showInTaskbar, 1);
    EXPECT_EQ(s.shape, 0);
    EXPECT_TRUE(s.className.empty());
}

TEST(Records, PicBoxRoundTripRefusalsAndVersion1)
{
    PicBoxSettings p;
    p.picture = {0xFF, 0xD8, 0xFF};
    p.displayMode = 2;
    p.dataSource = "src";
    p.dataColumn = "col";
    checkRecord(p, 24);
    EXPECT_EQ(PicBoxSettings{}.write().size(), 32u);

    // Version 1 ends after the picture.
    ByteWriter w;
    for (std::uint32_t v : {1u, 3u, 0x123456u, 1u, 0u})
        w.u32(v);
    w.counted(std::string_view("ab"));
    PicBoxSettings s;
    ASSERT_EQ(PicBoxSettings::read(w.data(), s), RecordError::None);
    EXPECT_EQ(s.borderStyle, 3);
    EXPECT_FALSE(s.playAnimation) << "only the value 1 means true";
    EXPECT_EQ(s.picture.size(), 2u);
}

TEST(Records, TransLabelRoundTripAndRefusals)
{
    TransLabelSettings l;
    l.caption = "x\r\ny";
    l.font = sampleFont();
    l.textEffect = 2;
    l.wordWrap = 1;
    checkRecord(l, 28);
    TransLabelSettings none;
    none.font.clear();
    none.caption = "3";
    EXPECT_EQ(none.write().size(), 33u);
}

TEST(Records, EditBoxRoundTripRefusalsAndVersion1)
{
    EditBoxSettings e;
    e.content = "a\r\nb";
    e.font = sampleFont();
    e.multiLine = 1;
    e.passwordChar = '#';
    e.dataSource = "d";
    checkRecord(e, 70);
    EditBoxSettings stored;
    stored.content = std::string(49, 'x');
    stored.multiLine = 1;
    EXPECT_EQ(stored.write().size(), 131u) << "编辑框1's record";

    Bytes v1 = stored.write();
    v1.resize(v1.size() - 8); // without the two names
    v1[0] = 1;
    EditBoxSettings s;
    ASSERT_EQ(EditBoxSettings::read(v1, s), RecordError::None);
    EXPECT_EQ(s.content, stored.content);
}

TEST(Records, ButtonRoundTripAndRefusals)
{
    ButtonSettings b;
    b.caption = "\xC9\xFA\xB3\xC9\xD0\xA7\xB9\xFB"; // 生成效果
    b.font = sampleFont();
    b.picture = {9};
    checkRecord(b, 20);
    ButtonSettings stored;
    stored.caption = std::string(8, 'x');
    EXPECT_EQ(stored.write().size(), 36u);
}

TEST(Records, CommonDlgRoundTripRefusalsAndClamping)
{
    CommonDlgSettings d;
    d.filter = "*.jpg|*.jpg";
    d.fileName = "/tmp/a.jpg";
    d.helpCommand = 4;
    d.fontSize = 12;
    checkRecord(d, 64);

    CommonDlgSettings c;
    c.set(8, std::int32_t{9});
    c.set(28, std::int32_t{-3});
    c.set(12, std::int32_t{-1});
    c.set(26, std::int32_t{-20});
    EXPECT_EQ(c.dialogType, 3);
    EXPECT_EQ(c.helpCommand, 0);
    EXPECT_EQ(c.filterIndex, 0);
    EXPECT_EQ(c.fontSize, 0);
}

TEST(Records, EmptyRecordGivesDefaultsAndNegativeCountsAreEmpty)
{
    TransLabelSettings l;
    ASSERT_EQ(TransLabelSettings::read({}, l), RecordError::None);
    EXPECT_EQ(l.caption, kDefaultLabelCaption);
    EXPECT_EQ(l.vAlign, 1);

    ByteWriter w;
    w.u32(1);
    for (int i = 0; i < 5; ++i)
        w.i32(0);
    w.i32(-5); // font count below 0: no font, no bytes follow
    w.i32(-1); // caption count below 0: empty caption
    ASSERT_EQ(TransLabelSettings::read(w.data(), l), RecordError::None);
    EXPECT_TRUE(l.font.empty());
    EXPECT_TRUE(l.caption.empty());
}

TEST(Records, FontRecordCountsOnlyAtSixtyBytesAndPreparesFiveFields)
{
    Bytes f = sampleFont();
    EXPECT_TRUE(FontRecord::parse(f));
    f.push_back(0);
    EXPECT_FALSE(FontRecord::parse(f));
    f.resize(59);
    EXPECT_FALSE(FontRecord::parse(f));

    FontRecord r = *FontRecord::parse(sampleFont());
    r.outPrecision = 3;
    r.quality = 1;
    r.pitchAndFamily = 34;
    const FontRecord p = r.prepared();
    EXPECT_EQ(p.charSet, 1);
    EXPECT_EQ(p.outPrecision, 0);
    EXPECT_EQ(p.clipPrecision, 0);
    EXPECT_EQ(p.quality, 2);
    EXPECT_EQ(p.pitchAndFamily, 0);
    EXPECT_EQ(p.height, -48);
    EXPECT_EQ(p.faceName(), "\xCB\xCE\xCC\xE5");
}
