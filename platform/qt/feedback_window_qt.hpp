// The feedback prompt's form as a Qt window, built from the core's layout table.
#pragma once

#include <QWidget>
#include <string_view>
#include <utility>
#include <vector>

#include "feedback/feedback.hpp"

class QLabel;
class QPushButton;

namespace glimmer::qt {

class QtFeedbackWindow final : public QWidget, public FeedbackWindow {
  public:
    explicit QtFeedbackWindow(const FeedbackLayout &layout);

    // Routes the buttons and a close from the title bar to the form.
    void Attach(FeedbackForm &form);

    void SetStatusText(std::string_view text) override;
    void Show() override;
    void EndProgram() override;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QSize client_size_;
    QLabel *status_ = nullptr;
    std::vector<std::pair<QPushButton *, std::string_view>> buttons_; // with their names
    FeedbackForm *form_ = nullptr;
};

} // namespace glimmer::qt
