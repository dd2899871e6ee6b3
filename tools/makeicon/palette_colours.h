// The icon's colours, shared by every size so that the small hand-tuned
// designs match the large drawing.
#pragma once

#include <QColor>

namespace makeicon::colours {

// Being inline, each colour is one object shared by every file that includes this header. Fifteen
// of them follow black in the 4-bit palette built by sixteenColours.
inline const QColor cover(28, 62, 118);
// coverLight, pageShade, pageEdgeLine, ribbonDark, portraitBack, hair and wall are not among those
// sixteen, so in the 4-bit entries they map to their nearest listed colour by the weighted
// distance.
inline const QColor coverLight(48, 92, 156);
inline const QColor page(253, 248, 230);
inline const QColor pageShade(228, 214, 180);
inline const QColor pageEdge(232, 220, 190);
inline const QColor pageEdgeLine(196, 180, 146);
inline const QColor ribbon(222, 38, 44);
inline const QColor ribbonDark(164, 20, 28);
inline const QColor frame(146, 112, 76);
inline const QColor skyTop(112, 176, 232);
inline const QColor skyLow(192, 226, 248);
inline const QColor sun(255, 204, 48);
inline const QColor hillFar(120, 184, 84);
inline const QColor hillNear(64, 146, 64);
inline const QColor portraitBack(206, 228, 244);
inline const QColor skin(246, 200, 160);
inline const QColor hair(74, 52, 36);
inline const QColor shirt(230, 92, 48);
inline const QColor wall(250, 238, 206);
inline const QColor roof(196, 56, 44);
inline const QColor door(122, 78, 44);
inline const QColor text(188, 176, 150);

} // namespace makeicon::colours
