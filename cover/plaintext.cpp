/*
 * Takes plain text from MIME data, preferring plain text, then Markdown read as UTF-8 source, then
 * HTML reduced to its text, with every line ending made a single newline.
 */
#include "plaintext.h"

#include <QMimeData>
#include <QTextDocumentFragment>

namespace cover {

namespace {

const QString kMarkdown = QStringLiteral("text/markdown");

} // namespace

bool offersText(const QMimeData* data)
{
    return data && (data->hasText() || data->hasFormat(kMarkdown) || data->hasHtml());
}

QString plainTextOf(const QMimeData* data)
{
    if (!data)
        return {};
    QString text;
    if (data->hasText())
        text = data->text();
    else if (data->hasFormat(kMarkdown))
        text = QString::fromUtf8(data->data(kMarkdown));
    else if (data->hasHtml())
        text = QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    // CRLF goes first so that "a\r\nb" becomes "a\nb", not "a\n\nb" as the lone-CR pass alone
    // would make.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace cover
