// The cover dragged out of the window: press on it and move, and a drag
// carries the cover as a picture (image/png) and as a PNG file named as a
// save would name it, so a file manager saves it and a chat window, a
// browser or an image editor takes the picture. A click without moving
// does what it did before; nothing is taken from it.
#pragma once

#include <QObject>
#include <QPoint>

#include <memory>

class QMimeData;
class QTemporaryDir;
class QWidget;

namespace app {

class Form;

class CoverDrag : public QObject {
    Q_OBJECT
public:
    explicit CoverDrag(Form& form, QObject* parent = nullptr);
    ~CoverDrag() override;

    // What a drag carries now: the PNG bytes and the file (written into the
    // private folder). Null when there is no cover.
    std::unique_ptr<QMimeData> coverData();
    // The private folder the files are written to (owner-only, removed with
    // this object at the end of the run); empty until the first drag.
    QString folder() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool overCover(const QPoint& inWindow) const;
    void start();

    Form& form_;
    std::unique_ptr<QTemporaryDir> folder_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressedAt_;
};

} // namespace app
