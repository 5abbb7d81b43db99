#pragma once

class QLabel;

namespace tintwell::views {

// Makes a label wrap its text onto as many lines as it needs, and keeps it measured by its
// height for the width the layout gives it. Replacing a wrapped label's size policy afterwards
// would drop that: layouts then size it by its size hint, which is measured at a guessed width,
// and the text gets extra space around it or loses lines.
void setWrapping(QLabel& label);

}  // namespace tintwell::views
