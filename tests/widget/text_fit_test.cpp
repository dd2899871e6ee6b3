// The six cover texts grown a character at a time in their own places, with
// fitting on: the size each is drawn at, drawn whole down to the floor and
// cut as without fitting beyond it.
#include "window_test.h"

#include "app/canvas.h"
#include "cover/actions.h"
#include "cover/control.h"
#include "cover/core/font_record.h"
#include "cover/core/text_fit.h"
#include "cover/core/translabel_settings.h"
#include "cover/translabelwidget.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

using Props = cover::core::TransLabelSettings;

// White, so that any ink shows.
class White : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// A label of these settings drawn at `size` pixels with fitting off, in a
// place `extra` larger to the right and below, over white.
QImage drawnInPlace(const Props& settings, QSize place, int size, QSize extra)
{
    Props s = settings;
    auto font = cover::core::FontRecord::parse(s.font);
    if (!font)
        return {};
    font->height = -size;
    s.font = font->write();
    White backdrop;
    backdrop.resize(place + extra);
    cover::CreateParams p;
    const base::Bytes record = s.write();
    p.record = record;
    p.parent = &backdrop;
    p.geometry = QRect(QPoint(0, 0), place + extra);
    cover::Control* label = cover::TransLabelWidget::create(p);
    if (!label)
        return {};
    QImage image(backdrop.size(), QImage::Format_RGB32);
    backdrop.render(&image);
    return image;
}

bool anyInk(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

class TextFit : public WindowTest { };

} // namespace

TEST_F(TextFit, EachPlaceShrinksToTheFloorThenCutsAsWithoutFitting)
{
    const auto labels = cover::coverTextLabels();
    // What each text is made of: the characters its place is meant for.
    const char* const unit[6] = {"审", "数", "8", "修", "编", "社"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* label = qobject_cast<cover::TransLabelWidget*>(form->control(labels[i])->widget());
        ASSERT_TRUE(label);
        SCOPED_TRACE(label->objectName().toStdString() + " " + unit[i]);
        const bool wrap = label->settings().wordWrap == 1;
        std::string caption, sizes;
        int previous = 1 << 30;
        bool shrank = false;
        // A character at a time at first, then in longer strides, so the
        // editors' block of hundreds of characters is not drawn hundreds of
        // times.
        for (int n = 1; n <= 400; n += 1 + n / 16) {
            caption.clear();
            for (int k = 0; k < n; ++k)
                caption += unit[i];
            form->set(labels[i], Props::kCaption, gbk(caption.c_str()));
            app::setTextsShrinkToFit(*form, false);
            const cover::TransLabelWidget::Fit off = label->fit();
            const QImage offCover = app::canvasImage(*form);
            app::setTextsShrinkToFit(*form, true);
            const cover::TransLabelWidget::Fit on = label->fit();
            const QImage onCover = app::canvasImage(*form);
            sizes += std::to_string(on.size) + (on.cut ? "x " : " ");
            EXPECT_EQ(off.size, off.fullSize);
            if (on.cut) {
                // Beyond the floor: its own size, cut, exactly as without fitting.
                EXPECT_EQ(on.size, on.fullSize) << n;
                EXPECT_TRUE(off.cut) << n;
                EXPECT_EQ(onCover, offCover) << n;
                break;
            }
            EXPECT_GE(on.size, cover::core::fitFloor(on.fullSize)) << n;
            EXPECT_LE(on.size, previous) << n << ": grew with a longer text";
            previous = on.size;
            EXPECT_EQ(off.cut, on.size < on.fullSize) << n;
            if (on.size == on.fullSize) {
                EXPECT_EQ(onCover, offCover) << n << ": fitting changed a text that fits";
                continue;
            }
            shrank = true;
            // Drawn whole: the same ink as in a place with room to spare, and
            // none in that spare room.
            const QSize extra = wrap ? QSize(0, 400) : QSize(400, 0);
            const QImage tight = drawnInPlace(label->settings(), label->size(), on.size, QSize(0, 0));
            const QImage roomy = drawnInPlace(label->settings(), label->size(), on.size, extra);
            ASSERT_FALSE(tight.isNull());
            EXPECT_EQ(roomy.copy(QRect(QPoint(0, 0), label->size())), tight) << n;
            EXPECT_FALSE(anyInk(roomy,
                                wrap ? QRect(0, label->height(), label->width(), extra.height())
                                     : QRect(label->width(), 0, extra.width(), label->height())))
                << n << ": ink beyond the place";
            EXPECT_NE(onCover, offCover) << n;
        }
        std::printf("%-8s %dx%d  %s\n", label->objectName().toUtf8().constData(), label->width(), label->height(),
                    sizes.c_str());
        // The volume's place holds one digit and no room to shrink a second
        // into; every other place has sizes between its own and the floor.
        if (i != 2) {
            EXPECT_TRUE(shrank);
        }
    }
}
