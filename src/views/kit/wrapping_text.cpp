/*
 * Turns on word wrap and gives the label a size policy with height-for-width, so layouts ask for
 * its height at the actual width.
 */
#include "views/kit/wrapping_text.hpp"

#include <QLabel>
#include <QSizePolicy>

namespace tintwell::views {

void setWrapping(QLabel& label) {
  label.setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  label.setSizePolicy(policy);
}

}  // namespace tintwell::views
