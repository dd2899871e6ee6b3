// The part of every kind's create that is the same for all kinds: read the
// settings record, refuse it or make the widget, then place it hidden.
#pragma once

#include "cover/control.h"

#include "base/record.h"

#include <QWidget>

#include <utility>

namespace cover {

inline void placeControl(QWidget* w, const CreateParams& p)
{
    w->hide();
    w->setGeometry(p.geometry);
    w->setEnabled(!p.disabled);
}

// Widget must be constructible as Widget(QWidget* parent, Settings, const CreateParams&).
// Null when the record is refused.
template <class Widget, class Settings>
Widget* createControl(const CreateParams& p)
{
    Settings settings;
    if (Settings::read(p.record, settings) != base::RecordError::None)
        return nullptr;
    auto* w = new Widget(p.parent, std::move(settings), p);
    placeControl(w, p);
    return w;
}

} // namespace cover
