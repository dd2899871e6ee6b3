// Drives the modal dialogs a test opens. A step is scheduled before the
// action that opens the dialog; it runs, from inside the dialog's own event
// loop, on the first visible top-level widget of its type. A step that
// never finds its widget fails the test and, so that nothing waits forever,
// rejects whatever dialog is open by then; an optional step just lapses.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

template <class T>
T* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

inline void rejectOpenDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
}

enum class Need { Required, Optional };

template <class T>
void whenShown(std::function<void(T*)> step, int timeoutMs = 10000, Need need = Need::Required)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step = std::move(step), timeoutMs, need] {
        if (T* t = visibleTopLevel<T>()) {
            timer->stop();
            timer->deleteLater();
            step(t);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (need == Need::Required) {
                ADD_FAILURE() << "the expected dialog never showed";
                rejectOpenDialogs();
            }
        }
    });
    timer->start();
}

// Keeps the events flowing until `done` holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline QLineEdit* nameBox(QFileDialog* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types a name into the dialog's file-name box and presses Enter, as a user
// picking a file by its path does.
inline void typeNameAndEnter(QFileDialog* d, const QString& name)
{
    QLineEdit* box = nameBox(d);
    ASSERT_TRUE(box);
    // With the focus in the box, typing replaces the list's selection.
    d->activateWindow();
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([box] { return box->hasFocus(); }, 2000)) << "the name box never got the focus";
    box->setText(name);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &up);
}

// The names the dialog lists in its current folder, once it has read it
// and at least `atLeast` are there.
inline QStringList listedNames(QFileDialog* d, int atLeast)
{
    auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return {};
    auto names = [view] {
        QStringList out;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            out << view->model()->index(r, 0, root).data().toString();
        return out;
    };
    waitFor([&] { return names().size() >= atLeast; });
    // Give a late entry the chance to show up too.
    QElapsedTimer settleClock;
    settleClock.start();
    while (settleClock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QStringList out = names();
    out.sort();
    return out;
}

} // namespace testsupport
