// A very long text in a single-line box: the CPU the program uses while it
// sits idle, the caret blinking, after 350,000 characters were pasted into
// 编辑框6 (the box sets no length limit). Beside it, the toolkit's own line
// editor with the same text, font and size on its own: what the box cost
// before it drew its line from a layout of its own.
//
// Each way idles for 10 s in the event loop with the focus in the editor;
// the figure is the process's CPU time over that span, as a share of one
// core. Target: under 1 % for the box.
//
// Figures on the development machine (offscreen; Xvfb gives the same):
//   before: the box 14.5 %, the toolkit's editor alone 15.5 %
//   after:  the box  0.3 %, the toolkit's editor alone 15-19 %
//
// Run it through bench/run.sh, or: bench --benchmark_filter=LongText
#include "cover/editboxwidget.h"
#include "testsupport/support.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kCharacters = 350'000;
constexpr int kIdleMs = 10'000;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The share of one core the process used while its event loop ran for ms.
double idleCpuShare(int ms)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (processCpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0);
}

QString longText()
{
    const QString piece = QStringLiteral("人民教育出版社 People's Education Press 2024 ");
    QString t;
    t.reserve(kCharacters);
    while (t.size() < kCharacters)
        t += piece;
    t.truncate(kCharacters);
    return t;
}

cover::EditBoxWidget* boxNamed(app::Form& form, const char* utf8Name)
{
    if (auto* box = dynamic_cast<cover::EditBoxWidget*>(testsupport::widgetNamed(form, utf8Name)))
        return box;
    throw std::runtime_error(std::string("no edit box named ") + utf8Name);
}

// Pastes the text into the focused editor and lets the window settle.
void pasteInto(QLineEdit* editor, const QString& text)
{
    editor->window()->activateWindow();
    editor->setFocus();
    QApplication::clipboard()->setText(text);
    editor->selectAll();
    editor->paste();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

void BM_LongTextIdle(benchmark::State& state)
{
    const QString text = longText();
    for (auto _ : state) {
        double box = 0, plain = 0;
        bool blinking = false;
        {
            auto form = testsupport::buildStoredForm();
            cover::EditBoxWidget* six = boxNamed(*form, "编辑框6");
            auto* editor = qobject_cast<QLineEdit*>(six->editor());
            pasteInto(editor, text);
            if (editor->text().size() != kCharacters)
                state.SkipWithError("the paste was cut short");
            blinking = editor->hasFocus();
            box = idleCpuShare(kIdleMs);
        }
        {
            // The toolkit's editor alone, as big as the box's, same font.
            auto form = testsupport::buildStoredForm();
            cover::EditBoxWidget* six = boxNamed(*form, "编辑框6");
            QWidget window;
            window.resize(six->size() + QSize(20, 20));
            auto* editor = new QLineEdit(&window);
            editor->setFont(six->font());
            editor->setGeometry(10, 10, six->width(), six->height());
            editor->setMaxLength(kCharacters);
            form.reset();
            window.show();
            pasteInto(editor, text);
            plain = idleCpuShare(kIdleMs);
        }
        state.counters["box_cpu_pct"] = box * 100;
        state.counters["plain_editor_cpu_pct"] = plain * 100;
        std::printf("\nIdle after pasting %d characters into 编辑框6, %d s, CPU as %% of one core%s:\n"
                    "  the box: %.2f %%   the toolkit's line editor alone: %.2f %%   target: < 1 %%\n",
                    kCharacters, kIdleMs / 1000, blinking ? ", caret blinking" : " (NO FOCUS)", box * 100, plain * 100);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_LongTextIdle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
