// Covers at 2x beside 1x, drawn and encoded as the renderer and the server
// draw them (one window, covers one after another), and the search for the
// font sizes that let a cover's six texts fit.
#include "app/canvas.h"
#include "cover/actions.h"
#include "cover/control.h"
#include "cover/core/translabel_settings.h"
#include "cover/translabelwidget.h"
#include "platform/gbk.h"
#include "render/renderer.h"
#include "testsupport/support.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

// Two covers in turn, so each differs from the one before (the PNG writer
// reuses only the bands that did not change).
render::Request request(bool second, int scale)
{
    render::Request r;
    r.skinned = false;
    r.scale = scale;
    r.texts = second ? render::CoverTexts{QStringLiteral("经全国中小学教材审定委员会\n2030年初审通过"),
                                          QStringLiteral("物理"),
                                          QStringLiteral("9"),
                                          QStringLiteral("选修 第一册"),
                                          QStringLiteral("青石书屋 物理课程研究所\n\n物理教育研究开发中心   编著"),
                                          QStringLiteral("青 石 书 屋 出 版 社")}
                     : render::CoverTexts{};
    return r;
}

// Drawn and written as PNG: the renderer's whole work for a cover but
// starting the process. The state's argument is the scale.
void BM_RenderCover(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    render::CoverWindow window(false);
    if (!window.ready()) {
        state.SkipWithError("no window");
        return;
    }
    const render::Request requests[2] = {request(false, scale), request(true, scale)};
    std::size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        QString error;
        const QImage cover = window.render(requests[i++ % 2], error);
        const QByteArray png = render::encodeCover(cover, "png", error);
        bytes = static_cast<std::size_t>(png.size());
        benchmark::DoNotOptimize(png.constData());
    }
    state.counters["png_KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_RenderCover)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The fit search for a whole cover whose six texts are all too long for
// their places: each label searches afresh (two covers in turn, so nothing
// is remembered from the last one).
void BM_FitSearchPerCover(benchmark::State& state)
{
    auto form = testsupport::buildStoredForm();
    const auto labels = cover::coverTextLabels();
    std::array<cover::TransLabelWidget*, 6> widgets{};
    for (std::size_t i = 0; i < 6; ++i) {
        widgets[i] = qobject_cast<cover::TransLabelWidget*>(form->control(labels[i])->widget());
        widgets[i]->setShrinkToFit(true);
    }
    const char* const texts[2][6] = {
        {"经全国中小学教材审定委员会2030年初审通过，供高中一年级学生使用", "数学思维", "12", "选修 第二册",
         "青石书屋 数学课程教材研究所\r\n\r\n中学数学课程教材研究开发中心   著作\r\n\r\n青石大学数学系 "
         "数学教育研究所 数学教育研究所",
         "青 石 书 屋 教 育 出 版 社"},
        {"经全国中小学教材审定委员会2031年初审通过，供高中二年级学生使用", "物理实验", "13", "必修 第三册",
         "青石书屋 物理课程教材研究所\r\n\r\n中学物理课程教材研究开发中心   著作\r\n\r\n青石大学物理系 "
         "物理教育研究所 物理教育研究所",
         "青 石 书 屋 科 学 出 版 社"},
    };
    std::array<std::array<std::string, 6>, 2> gbk;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 6; ++i)
            gbk[k][i] = platform::utf8ToGbk(texts[k][i]);
    int shrunk = 0, k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The captions go in without a paint: only the search is timed.
        for (std::size_t i = 0; i < 6; ++i)
            widgets[i]->setUpdatesEnabled(false);
        for (std::size_t i = 0; i < 6; ++i)
            form->set(labels[i], cover::core::TransLabelSettings::kCaption, gbk[k % 2][i]);
        ++k;
        state.ResumeTiming();
        shrunk = 0;
        for (cover::TransLabelWidget* w : widgets) {
            const auto fit = w->fit();
            shrunk += fit.size < fit.fullSize;
        }
    }
    for (cover::TransLabelWidget* w : widgets)
        w->setUpdatesEnabled(true);
    state.counters["texts_shrunk"] = shrunk;
}
BENCHMARK(BM_FitSearchPerCover)->Unit(benchmark::kMicrosecond);

} // namespace
