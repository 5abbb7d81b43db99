#pragma once

#include <QWidget>
#include <memory>

namespace tintwell::views::screenshots {

// One page of every shared widget in a few states, the palette and the text styles.
std::unique_ptr<QWidget> makeKitGallery();
// Every icon, large, in the colours the views draw them in.
std::unique_ptr<QWidget> makeIconSheet();

}  // namespace tintwell::views::screenshots
