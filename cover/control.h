// What the window builder and the handlers see of a control: its widget,
// its kind's settings by property index, and how it takes part in the
// keyboard rules. Every kind's widget class implements this.
#pragma once

#include "base/bytes.h"
#include "base/value.h"

#include <QRect>

#include <cstdint>
#include <functional>

class QWidget;

namespace cover {

// Raises one of the control's events (by the kind's event number).
using EventSink = std::function<void(int event)>;

struct CreateParams {
    base::ByteView record; // the kind's settings record; empty: defaults
    QWidget* parent = nullptr;
    QRect geometry; // outer rectangle in the parent's client area
    bool disabled = false;
    bool tabStop = false;
    std::uint32_t entryId = 0;
    EventSink raise;
};

struct KeyTraits {
    bool canHoldFocus = false;
    // The control keeps Enter for itself (a multi-line box that isn't read-only).
    bool claimsEnter = false;
    // An enabled push button of button type 1.
    bool defaultButton = false;
};

class Control {
public:
    virtual ~Control() = default;

    virtual QWidget* widget() = 0;
    // The kind's own settings, index 8 and up; an unknown index gives an
    // empty value and a set of it does nothing.
    virtual base::Value get(int index) const = 0;
    virtual void set(int index, const base::Value& value) = 0;
    virtual KeyTraits keyTraits() const = 0;
};

// A control that holds other controls; children are put into childHost(),
// whose top-left is the control's client area.
class Container {
public:
    virtual ~Container() = default;
    virtual QWidget* childHost() = 0;
};

} // namespace cover
