/*
 * Composes the canvas control's widget into images, swaps its picture among the cover styles, and
 * toggles or inspects the cover text labels. Controls are looked up through the Form by entry id,
 * and a missing control gives nothing to do or a null, zero or empty result. canvasImage renders
 * the widget offscreen at a device pixel ratio equal to the requested scale. Above scale 1 it
 * first registers sharper 2x drawings for the built-in pictures, and copyCanvasToClipboard reuses
 * it. The text functions walk the cover text labels through one helper that skips any control
 * whose widget is not a label.
 */
#include "canvas.h"

#include "app/form.h"
#include "assets/assets.h"
#include "assets/cover_styles.h"
#include "base/entry_ids.h"
#include "cover/actions.h"
#include "cover/control.h"
#include "cover/core/picbox_settings.h"
#include "cover/picboxwidget.h"
#include "cover/translabelwidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace app {

QWidget* canvasWidget(Form& form)
{
    // The form may hold no control for the first picture box; the null check turns that into
    // nullptr.
    cover::Control* canvas = form.control(base::entry::PicBox1);
    return canvas ? canvas->widget() : nullptr;
}

namespace {

// The stored layout's two pictures and the cover styles' templates get
// their 2x drawings, once.
void addSharperBuiltInPictures(Form& form)
{
    // Static, so the registrations happen at most once per process, for whichever form asks first.
    static bool added = false;
    if (added)
        return;
    added = true;
    for (const assets::CoverStyle& style : assets::coverStyles())
        cover::PicBoxWidget::addSharperPicture(style.picture, style.pictureAt2x);
    // Each stored picture is read from its box's settings record, so the 2x drawing is registered
    // against the exact bytes the layout holds. A missing entry or a record that fails to read is
    // skipped.
    const std::pair<std::uint32_t, base::ByteView> pictures[] = {
        {base::entry::PicBox1, assets::coverTemplateAt2x()},
        {base::entry::PicBox2, assets::illustrationAt2x()},
    };
    for (const auto& [box, sharper] : pictures) {
        const core::LayoutEntry* e = form.layout().find(box);
        cover::core::PicBoxSettings stored;
        if (e && cover::core::PicBoxSettings::read(e->settings, stored) == base::RecordError::None)
            cover::PicBoxWidget::addSharperPicture(stored.picture, sharper);
    }
}

// Calls f with each label's position in coverTextLabels() and the label widget. Positions whose
// control is missing or is not a label are skipped, so the indexes passed can have gaps.
template <typename F>
void forEachCoverText(Form& form, F&& f)
{
    const auto labels = cover::coverTextLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        cover::Control* c = form.control(labels[i]);
        if (auto* label = c ? qobject_cast<cover::TransLabelWidget*>(c->widget()) : nullptr)
            f(static_cast<int>(i), *label);
    }
}

} // namespace

QImage canvasImage(Form& form, int scale)
{
    QWidget* w = canvasWidget(form);
    // A zero-size widget or a scale below 1 gives a null image, which copyCanvasToClipboard treats
    // as nothing to copy.
    if (!w || w->size().isEmpty() || scale < 1)
        return {};
    if (scale > 1)
        addSharperBuiltInPictures(form);
    // Rendered into an image of the widget's own size rather than grabbed
    // from the screen: a scaled screen would give a larger picture.
    QImage image(w->size() * scale, QImage::Format_RGB32);
    // With the ratio set to the scale, render paints in widget coordinates and the painter scales
    // up. For example, a 560x816 widget at scale 2 fills the whole 1120x1632 image.
    image.setDevicePixelRatio(scale);
    // Black shows wherever the widget leaves pixels unpainted.
    image.fill(Qt::black);
    w->render(&image);
    // Reset so that consumers see the image's true pixel size, not a logical size.
    image.setDevicePixelRatio(1);
    return image;
}

void setCoverStyle(Form& form, std::size_t index)
{
    const auto styles = assets::coverStyles();
    // An out-of-range index or a missing canvas control leaves the form untouched.
    if (index >= styles.size() || !form.control(base::entry::PicBox1))
        return;
    const base::ByteView picture = styles[index].picture;
    // Copies the style's picture bytes into the box's picture property; the labels on top are
    // separate controls and stay as they are.
    form.set(base::entry::PicBox1, cover::core::PicBoxSettings::kPicture, base::Bytes(picture.begin(), picture.end()));
}

std::size_t coverStyle(Form& form)
{
    if (!form.control(base::entry::PicBox1))
        return 0;
    const base::Value held = form.get(base::entry::PicBox1, cover::core::PicBoxSettings::kPicture);
    // bytes is null when the property does not hold bytes. The loop then stops at once and the
    // result is 0.
    const base::Bytes* bytes = std::get_if<base::Bytes>(&held);
    const auto styles = assets::coverStyles();
    // Matches by exact byte comparison, and the first matching style wins.
    for (std::size_t i = 0; bytes && i < styles.size(); ++i)
        if (std::equal(bytes->begin(), bytes->end(), styles[i].picture.begin(), styles[i].picture.end()))
            return i;
    return 0;
}

void setTextsShrinkToFit(Form& form, bool on)
{
    forEachCoverText(form, [on](int, cover::TransLabelWidget& label) { label.setShrinkToFit(on); });
}

bool textsShrinkToFit(Form& form)
{
    bool on = false;
    // True when any label has shrink-to-fit on, so a mixed set reports true.
    forEachCoverText(form, [&on](int, cover::TransLabelWidget& label) { on = on || label.shrinkToFit(); });
    return on;
}

std::vector<int> cutTexts(Form& form)
{
    std::vector<int> cut;
    forEachCoverText(form, [&cut](int i, cover::TransLabelWidget& label) {
        // Collects the positions of labels whose current fit reports a cut.
        if (label.fit().cut)
            cut.push_back(i);
    });
    return cut;
}

void copyCanvasToClipboard(Form& form)
{
    // Uses the default scale of 1, one image pixel per widget pixel.
    const QImage image = canvasImage(form);
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}

} // namespace app
