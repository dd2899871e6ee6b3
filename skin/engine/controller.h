// Keeps the attached skin and applies it to the process: the application
// style and palette, and a frame on every ordinary top-level window and dialog,
// present or yet to come (an application event filter sees each one polished
// before it is first shown).
#pragma once

#include "skin_theme.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace skin::engine {

class WindowFrame;

class Controller : public QObject {
    Q_OBJECT
public:
    // The one controller of the process, a child of the application object;
    // made on the first attach.
    static Controller* instance();

    void attach(std::shared_ptr<const SkinTheme> theme);
    static WindowFrame* frameOf(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Controller(QObject* parent);
    bool wantsFrame(const QWidget* w) const;
    void frame(QWidget* w);
    static void makeFrameless(QWidget* w);
    static void keepFrameless(QWidget* w);

    std::shared_ptr<const SkinTheme> theme_;
};

} // namespace skin::engine
