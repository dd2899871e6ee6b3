// A short note beside the cover that says what just happened to it
// ("已保存：数学7.png", "封面已复制") and goes away by itself: no button to
// press, nothing in the way of a click.
#pragma once

#include <QWidget>

namespace app {

class Form;

class CoverNote : public QWidget {
    Q_OBJECT
public:
    // How long a note stays.
    static constexpr int kShownMs = 3000;

    // Shows `text` in the window's free space beside the cover, just above
    // the button that composes it, for kShownMs; a note still showing gives
    // way to it.
    static void show(Form& form, const QString& text);

    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CoverNote(QWidget* parent, QString text);

    QString text_;
};

} // namespace app
