// What a paste or a drop puts into an edit box: the source's plain text,
// never its formatting.
#pragma once

#include <QString>

class QMimeData;

namespace cover {

// Whether the data carries text in any form an edit box takes.
bool offersText(const QMimeData* data);

// The data's text without formatting: the plain text where the source gives
// one; else markdown as its source (markdown is plain text already, and
// what the user copied); else the text an HTML fragment shows. Line breaks
// come out as LF, whatever the source used.
QString plainTextOf(const QMimeData* data);

} // namespace cover
