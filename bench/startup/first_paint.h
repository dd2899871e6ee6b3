// Ends the event loop right after the first paint of a top-level window, so a
// start-up can be timed from process start to its first painted window.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QFile>

#include <QTimer>
#include <QWidget>
#include <cstdlib>

class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            done_ = true;
            // Quits once this paint has been delivered and flushed.
            QTimer::singleShot(0, qApp, [] {
                // STARTUP_SMAPS=<file>: where the memory is, for a closer look.
                if (const char* path = std::getenv("STARTUP_SMAPS")) {
                    QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(path));
                    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                        out.write(in.readAll());
                }
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done_ = false;
};
