#pragma once

class QPainter;

namespace makepictures {

// A long-tailed bird flying left with its wings raised: black cap, buff-brown
// body, long blue-grey wings and tail with a pale tip. It lies within x 110 to
// 442 and y 165 to 307 of the illustration.
void drawBird(QPainter& p);

} // namespace makepictures
