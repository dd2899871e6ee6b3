// Labels: what the compose action costs on screen. Setting the six overlay
// captions repaints, for each, the area beneath the label and the label at
// once; together that should cost less than repainting the whole window.
#include "platform/gbk.h"
#include "testsupport/support.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr int kCaption = 8;
constexpr const char* kOverlayLabels[6] = {"透明标签3", "透明标签1", "透明标签2",
                                           "透明标签4", "透明标签5", "透明标签8"};

// Two full sets of captions, so that every set changes what is shown: the
// stored ones and a rewritten cover.
struct Captions {
    std::array<std::uint32_t, 6> ids;
    std::array<std::string, 6> stored, rewritten;
};

Captions captionsOf(app::Form& form)
{
    Captions c;
    const char* rewritten[6] = {"经全国中小学教材审定委员会         2024年初审通过",
                                "数 学",
                                "5",
                                "选 修",
                                "某某课程教材研究所\r\n\r\n中学数学课程教材研究开发中心   著作\r\n\r\n某某大学数学系",
                                "某 某 出 版 社"};
    for (int i = 0; i < 6; ++i) {
        c.ids[i] = testsupport::idOf(form.layout(), kOverlayLabels[i]);
        c.stored[i] = std::get<std::string>(form.get(c.ids[i], kCaption));
        c.rewritten[i] = platform::utf8ToGbk(rewritten[i]);
    }
    return c;
}

// Both clocks: the wall clock, and this thread's CPU time, which other work
// on a busy machine does not inflate. The ratio is taken on CPU time.
struct Stamp {
    std::chrono::steady_clock::time_point wall;
    timespec cpu;
    static Stamp now()
    {
        Stamp s;
        s.wall = std::chrono::steady_clock::now();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &s.cpu);
        return s;
    }
    double wallSince(const Stamp& a) const { return std::chrono::duration<double>(wall - a.wall).count(); }
    double cpuSince(const Stamp& a) const
    {
        return static_cast<double>(cpu.tv_sec - a.cpu.tv_sec) + (cpu.tv_nsec - a.cpu.tv_nsec) * 1e-9;
    }
};

// One full repaint of the main window, every control in it included. A
// plain repaint of the window would leave out the controls that paint
// every pixel of their own (the cover canvas, the edit boxes): with a
// retained backing store the toolkit keeps their pixels unless they are
// marked dirty themselves.
void repaintWholeWindow(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        w->update();
    window->repaint();
}

// One iteration: the six sets (the time reported, on CPU), then one full
// repaint of the main window, timed alongside for the ratio.
void BM_SixOverlayCaptionsVsFullRepaint(benchmark::State& state)
{
    auto form = testsupport::buildStoredForm();
    const Captions c = captionsOf(*form);
    QWidget* window = form->window();
    double setsWall = 0, setsCpu = 0, fullWall = 0, fullCpu = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const auto& texts = flip ? c.rewritten : c.stored;
        const Stamp t0 = Stamp::now();
        for (int i = 0; i < 6; ++i)
            form->set(c.ids[i], kCaption, texts[i]);
        const Stamp t1 = Stamp::now();
        repaintWholeWindow(window);
        const Stamp t2 = Stamp::now();
        setsWall += t1.wallSince(t0);
        setsCpu += t1.cpuSince(t0);
        fullWall += t2.wallSince(t1);
        fullCpu += t2.cpuSince(t1);
        state.SetIterationTime(t1.cpuSince(t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sets_cpu_us"] = setsCpu / n * 1e6;
    state.counters["full_cpu_us"] = fullCpu / n * 1e6;
    state.counters["sets_wall_us"] = setsWall / n * 1e6;
    state.counters["full_wall_us"] = fullWall / n * 1e6;
    state.counters["ratio"] = fullCpu > 0 ? setsCpu / fullCpu : 0;
}
BENCHMARK(BM_SixOverlayCaptionsVsFullRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The parts on their own: one caption set with its repaint, and the window.
void BM_OneCaptionSet(benchmark::State& state)
{
    auto form = testsupport::buildStoredForm();
    const Captions c = captionsOf(*form);
    const std::uint32_t id = c.ids[4]; // the editors' block, the longest caption
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        form->set(id, kCaption, flip ? c.rewritten[4] : c.stored[4]);
    }
}
BENCHMARK(BM_OneCaptionSet)->Unit(benchmark::kMicrosecond);

void BM_FullWindowRepaint(benchmark::State& state)
{
    auto form = testsupport::buildStoredForm();
    QWidget* window = form->window();
    for (auto _ : state)
        repaintWholeWindow(window);
}
BENCHMARK(BM_FullWindowRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
