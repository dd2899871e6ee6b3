// How closely a playing animation keeps its frames' delays in a picture
// box: a GIF of 8 frames, 20 ms each, stretched over the 550x456
// illustration frame and shown on the offscreen platform, plays for two
// seconds while the GUI thread has nothing else to do. Each change of frame
// is timed where it is painted.
//
// Printed: changes of frame painted after the first frame against the
// changes the delays allow, and the median and longest time between two of
// them, in milliseconds. A late frame shortens the next gap, as each
// frame's delay runs from when it changed, not from when it was painted.
//
// Run it through bench/run.sh, or: bench --benchmark_filter=Animation
#include "cover/core/picbox_settings.h"
#include "cover/picboxwidget.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int kFrames = 8;
constexpr int kDelayCs = 2; // hundredths of a second, as a GIF stores it
constexpr int kPlayMs = 2000;

// One pixel a frame, black and white by turns. Each frame's coded data is
// the three 3-bit codes clear, the colour and end: 0x44 0x01 for colour 0,
// 0x4C 0x01 for colour 1.
base::Bytes blinkingGif()
{
    base::Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0};
    const std::uint8_t colours[] = {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0};
    gif.insert(gif.end(), std::begin(colours), std::end(colours));
    for (int i = 0; i < kFrames; ++i) {
        const std::uint8_t control[] = {0x21, 0xF9, 4, 0, kDelayCs, 0, 0, 0}; // graphic control: the delay
        const std::uint8_t image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0}; // at 0,0, 1x1
        const std::uint8_t data[] = {2, 2, static_cast<std::uint8_t>(i % 2 ? 0x4C : 0x44), 0x01, 0}; // LZW
        using Part = std::span<const std::uint8_t>;
        for (const Part part : {Part(control), Part(image), Part(data)})
            gif.insert(gif.end(), part.begin(), part.end());
    }
    gif.push_back(0x3B);
    return gif;
}

// Notes the time of every paint that shows another frame than the last.
class FrameClock : public QObject {
public:
    explicit FrameClock(cover::PicBoxWidget* box)
        : box_(box)
    {
        clock_.start();
    }
    std::vector<double> changes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && box_->frameShown() != last_) {
            last_ = box_->frameShown();
            changes.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
        }
        return false;
    }

private:
    cover::PicBoxWidget* box_;
    QElapsedTimer clock_;
    int last_ = -1;
};

void BM_AnimationTiming(benchmark::State& state)
{
    cover::core::PicBoxSettings settings;
    settings.displayMode = 1;
    settings.picture = blinkingGif();
    const base::Bytes record = settings.write();
    cover::CreateParams params;
    params.record = record;
    params.geometry = QRect(0, 0, 550, 456);

    std::vector<double> gaps;
    int painted = 0;
    for (auto _ : state) {
        std::unique_ptr<cover::PicBoxWidget> box(
            dynamic_cast<cover::PicBoxWidget*>(cover::PicBoxWidget::create(params)));
        FrameClock clock(box.get());
        box->childHost()->installEventFilter(&clock);
        box->show();
        QEventLoop loop;
        QTimer::singleShot(kPlayMs, &loop, &QEventLoop::quit);
        loop.exec();
        box->childHost()->removeEventFilter(&clock);
        painted = std::max(0, static_cast<int>(clock.changes.size()) - 1);
        for (std::size_t i = 1; i < clock.changes.size(); ++i)
            gaps.push_back(clock.changes[i] - clock.changes[i - 1]);
    }
    std::sort(gaps.begin(), gaps.end());
    state.counters["changes"] = painted;
    state.counters["allowed"] = kPlayMs / (kDelayCs * 10);
    state.counters["median_ms"] = gaps.empty() ? 0.0 : gaps[gaps.size() / 2];
    state.counters["longest_ms"] = gaps.empty() ? 0.0 : gaps.back();
}

} // namespace

BENCHMARK(BM_AnimationTiming)->Iterations(1)->Unit(benchmark::kMillisecond);
