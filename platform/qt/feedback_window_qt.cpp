// The feedback prompt's form as a Qt window.
#include "feedback_window_qt.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "common/convert.hpp"
#include "fonts_qt.hpp"

namespace glimmer::qt {

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Qt's device-independent pixels are 96-dpi pixels that it scales by the screen's device pixel
// ratio itself.
QRect TwipsRect(const FeedbackControl &c) {
    return QRect(TwipsToPixels(c.left), TwipsToPixels(c.top), TwipsToPixels(c.width),
                 TwipsToPixels(c.height));
}

} // namespace

QtFeedbackWindow::QtFeedbackWindow(const FeedbackLayout &layout)
    : client_size_(TwipsToPixels(layout.client_width), TwipsToPixels(layout.client_height)) {
    setWindowTitle(ToQ(layout.caption));
    setWindowIcon(QIcon(QStringLiteral(":/feedback-16.png")));
    setFixedSize(client_size_);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(RedOf(layout.background), GreenOf(layout.background),
                                              BlueOf(layout.background)));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(ClassicFont(layout.font_face, layout.font_points, false));

    for (const FeedbackControl &c : layout.controls) {
        QWidget *control = nullptr;
        if (c.kind == FeedbackControl::Kind::Label) {
            auto *label = new QLabel(this);
            label->setTextFormat(Qt::PlainText); // the leading blank of Label1 stays
            label->setText(ToQ(c.caption));
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setAttribute(Qt::WA_TranslucentBackground); // the form's white shows through
            control = label;
            if (c.name == kStatusLabel)
                status_ = label;
        } else {
            auto *button = new QPushButton(ToQ(c.caption), this);
            control = button;
            buttons_.emplace_back(button, c.name);
        }
        control->setObjectName(ToQ(c.name));
        const FeedbackFont font = FontOf(layout, c);
        control->setFont(ClassicFont(font.face, font.points, font.bold));
        control->setGeometry(TwipsRect(c));
    }
}

void QtFeedbackWindow::Attach(FeedbackForm &form) {
    form_ = &form;
    for (const auto &[button, name] : buttons_)
        connect(button, &QPushButton::clicked, this,
                [this, name = name] { form_->ButtonPressed(name); });
}

void QtFeedbackWindow::SetStatusText(std::string_view text) {
    if (status_ != nullptr)
        status_->setText(ToQ(text));
}

void QtFeedbackWindow::Show() {
    if (const QScreen *screen = this->screen()) {
        QRect frame(QPoint(0, 0), client_size_);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

void QtFeedbackWindow::EndProgram() {
    // Outside the event loop (online, during loading) exit() has nothing to stop; the caller
    // checks the form's Ended() before starting the loop.
    QCoreApplication::exit(0);
}

void QtFeedbackWindow::closeEvent(QCloseEvent *event) {
    event->accept();
    if (form_ != nullptr)
        form_->Closed();
}

} // namespace glimmer::qt
