#pragma once

class QPainter;

namespace makepictures {

// Willow twigs hanging from the top edge down the right side of the
// illustration (x about 575 to 750, the full height), with narrow yellow-green
// leaves.
void drawWillow(QPainter& p, int width, int height);

} // namespace makepictures
