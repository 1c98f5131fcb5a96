// Message boxes and the shell's open on Qt.
#pragma once

#include "ports/system.hpp"

class QWidget;

namespace glimmer::qt {

class QtMessageBoxes final : public MessageBoxes {
  public:
    // Boxes are modal to the given window, or application-modal with none.
    explicit QtMessageBoxes(QWidget *owner = nullptr) : owner_(owner) {}
    void SetOwner(QWidget *owner) { owner_ = owner; }
    MessageResult Show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override;

  private:
    QWidget *owner_;
};

// Opens addresses through the desktop's URL handler (xdg-open, or $BROWSER when set), never
// through a command shell.
class QtShellOpen final : public ShellOpen {
  public:
    bool Open(std::string_view address) override;
};

} // namespace glimmer::qt
