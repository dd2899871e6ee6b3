// Before the cover leaves the window (saved or copied): when the edit boxes
// hold texts the cover doesn't show yet, the user says which cover is meant.
#pragma once

namespace app {

class Form;

enum class CoverUse { Save, Copy };

// True when the cover may be taken as it then stands. Where texts wait, a
// question offers 生成效果后保存 (the default: composes as the 生成效果
// button does), 保存现在的封面 (the cover as shown) and 取消 (false); for
// a copy the same with 复制. Asks nothing where the cover shows the boxes'
// texts already.
bool coverReadyFor(Form& form, CoverUse use);

// The question's words, for a test to recognise the box.
inline constexpr const char* kWaitingTextsQuestion = "编辑框里有还没生成到封面上的文字。";

} // namespace app
