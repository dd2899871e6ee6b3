#include "book.h"

#include "palette_colours.h"

namespace makeicon {
namespace {

// The small sizes are drawn pixel by pixel: at 16 to 32 px a scaled drawing
// turns to mush, while a design on the icon's own grid keeps the ribbon, the
// page edges and the three pictures apart.
//   .  transparent        B  cover          W  page          s  page in the gutter
//   e  page edges         l  edge line      R r  ribbon, its shaded half
//   F  picture frame      K k  sky, lower sky                Y  sun
//   g G  far and near hill                  P  portrait background
//   H  hair   S  skin     O  shirt          X  roof   w  wall   D  door   t  text

const char* const kBook16[] = {
    "................", ".WWWWW....WWWWW.", "BWWWWWWRrWWWWWWB", "BWKKKKYRrPPHPPWB",
    "BWkkkkkRrPPSPPWB", "BWgggkkRrPOOOPWB", "BWGGGGGRrPOOOPWB", "BWWWWWWRrWWWWWWB",
    "BWtttttRrKXXXKWB", "BWWWWWWRrXXXXXWB", "BWtttWWRrKYDYKWB", "BWWWWWWRrGYDYGWB",
    "BeeeeeWRrWeeeeeB", "BBBBBBeRreBBBBBB", "......BRrB......", ".......Rr.......",
};

const char* const kBook24[] = {
    "........................", "........................", "........................", "........................",
    ".WWWWWWW........WWWWWWW.", "BWWWWWWWWW....WWWWWWWWWB", "BWWWWWWWWWsRrsWWWWWWWWWB", "BWFFFFFFFFsRrsPHPWkXXkWB",
    "BWFKKKKYYFsRrsPSPWXXXXWB", "BWFkkkkkkFsRrsOOOWwwwwWB", "BWFgggkkkFsRrsOOOWwDwwWB", "BWFGGGGGGFsRrsOOOWwDwwWB",
    "BWFFFFFFFFsRrsOOOWGGGGWB", "BWWWWWWWWWsRrsWWWWWWWWWB", "BWttttttttsRrsttttttttWB", "BWWWWWWWWWsRrsWWWWWWWWWB",
    "BWtttttWWWsRrstttttWWWWB", "BeeeeeeeeWsRrsWeeeeeeeeB", "BBBBBBBBBeeRreeBBBBBBBBB", "BBBBBBBBBBBRrBBBBBBBBBBB",
    ".........BBRrBB.........", "...........Rr...........", "...........Rr...........", "...........Rr..........."};

const char* const kBook32[] = {
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    ".WWWWWWWWW............WWWWWWWWW.", "BWWWWWWWWWWW........WWWWWWWWWWWB", "BWWWWWWWWWWWWWsRrsWWWWWWWWWWWWWB",
    "BWWFFFFFFFFFFWsRrsFFFFFFFFFFFFWB", "BWWFKKKKKYYKFWsRrsFPHHPFFkXXkFWB", "BWWFKKKKKYYKFWsRrsFPSSPFFXXXXFWB",
    "BWWFkkkkkkkkFWsRrsFPOOPFFwwwwFWB", "BWWFgggggkkkFWsRrsFOOOOFFwDDwFWB", "BWWFGGGGGGGGFWsRrsFOOOOFFwDDwFWB",
    "BWWFGGGGGGGGFWsRrsFOOOOFFGGGGFWB", "BWWFFFFFFFFFFWsRrsFFFFFFFFFFFFWB", "BWWWWWWWWWWWWWsRrsWWWWWWWWWWWWWB",
    "BWWttttttttttWsRrsttttttttttttWB", "BWWWWWWWWWWWWWsRrsWWWWWWWWWWWWWB", "BWWtttttttWWWWsRrsttttttttWWWWWB",
    "BWWWWWWWWWWWWWsRrsWWWWWWWWWWWWWB", "BeeeeeeeeeeeWWsRrsWWeeeeeeeeeeeB", "BllllllllllleeeRreeelllllllllllB",
    "BBBBBBBBBBBBlllRrlllBBBBBBBBBBBB", "BBBBBBBBBBBBBBBRrBBBBBBBBBBBBBBB", "............BBBRrBBB............",
    "...............Rr...............", "...............Rr...............", "...............Rr...............",
    "...............Rr...............", "...............Rr..............."};

// The 32-px design in black and white: the pictures lose their frames and
// become silhouettes (hills and sun, a figure, a house), which read better
// than frames at one bit.   X black   - white   . transparent
const char* const kBook32Mono[] = {
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    ".---------............---------.", "X-----------........-----------X", "X--------------XX--------------X",
    "X--------------XX--------------X", "X---------XX---XX---XX----XX---X", "X---------XX---XX---XX---XXXX--X",
    "X--------------XX-------XXXXXX-X", "X--XXXX--------XX--XXXX--XXXX--X", "X--XXXXXXX-----XX-XXXXXX-X--X--X",
    "X--XXXXXXXXXX--XX-XXXXXX-X--X--X", "X--XXXXXXXXXX--XX--------------X", "X--------------XX--------------X",
    "X--XXXXXXXXXX--XX-XXXXXXXXXXXX-X", "X--------------XX--------------X", "X--XXXXXXX-----XX-XXXXXXXX-----X",
    "X--------------XX--------------X", "X--------------XX--------------X", "XXXXXXXXXXXX---XX---XXXXXXXXXXXX",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "............XXXXXXXX............",
    "...............XX...............", "...............XX...............", "...............XX...............",
    "...............XX...............", "...............XX...............",
};

QColor colourOf(char code)
{
    using namespace colours;
    switch (code) {
    case 'B': return cover;
    case 'W': return page;
    case 's': return pageShade;
    case 'e': return pageEdge;
    case 'l': return pageEdgeLine;
    case 'R': return ribbon;
    case 'r': return ribbonDark;
    case 'F': return frame;
    case 'K': return skyTop;
    case 'k': return skyLow;
    case 'Y': return sun;
    case 'g': return hillFar;
    case 'G': return hillNear;
    case 'P': return portraitBack;
    case 'H': return hair;
    case 'S': return skin;
    case 'O': return shirt;
    case 'X': return roof;
    case 'w': return wall;
    case 'D': return door;
    case 't': return text;
    default: return Qt::transparent;
    }
}

QColor monoOf(char code)
{
    return code == 'X' ? QColor(Qt::black) : code == '-' ? QColor(Qt::white) : QColor(Qt::transparent);
}

QImage fromRows(const char* const* rows, int size, QColor (*colour)(char))
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, colour(rows[y][x]).rgba());
    return image;
}

} // namespace

QImage pixelBook(int size)
{
    switch (size) {
    case 16: return fromRows(kBook16, 16, colourOf);
    case 22:
        // The 24-px design without its outermost rows and columns.
        return fromRows(kBook24, 24, colourOf).copy(1, 2, 22, 22);
    case 24: return fromRows(kBook24, 24, colourOf);
    case 32: return fromRows(kBook32, 32, colourOf);
    default: return {};
    }
}

QImage monochromeBook()
{
    return fromRows(kBook32Mono, 32, monoOf);
}

} // namespace makeicon
