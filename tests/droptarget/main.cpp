// droptarget: a window that takes one drop, as a chat window or an image
// editor would, and writes down what came: the image/png data as
// image.png, the first file URL as url.txt and that file's bytes as
// file.png, the offered formats as formats.txt, then `done`.
//
// Usage: droptarget OUT_DIR X Y   (the window, 300x300, at X,Y)
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

class Target : public QWidget {
public:
    explicit Target(QString out)
        : out_(std::move(out))
    {
        setWindowTitle(QStringLiteral("drop target"));
        setAcceptDrops(true);
        setFixedSize(300, 300);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasFormat(QStringLiteral("image/png")) || e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        const QMimeData* data = e->mimeData();
        const QDir dir(out_);
        writeFile(dir.filePath(QStringLiteral("formats.txt")), data->formats().join(u'\n').toUtf8());
        writeFile(dir.filePath(QStringLiteral("image.png")), data->data(QStringLiteral("image/png")));
        // The file is read at once, as a file manager copies it.
        for (const QUrl& url : data->urls()) {
            writeFile(dir.filePath(QStringLiteral("url.txt")), url.toString().toUtf8());
            QFile source(url.toLocalFile());
            if (source.open(QIODevice::ReadOnly))
                writeFile(dir.filePath(QStringLiteral("file.png")), source.readAll());
            break;
        }
        e->acceptProposedAction();
        writeFile(dir.filePath(QStringLiteral("done")), "done\n");
    }

private:
    QString out_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: droptarget OUT_DIR X Y\n");
        return 2;
    }
    Target target(QString::fromLocal8Bit(argv[1]));
    target.move(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    target.show();
    return QApplication::exec();
}
