// Message boxes and the shell's open on Qt.
#include "dialogs_qt.hpp"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "fonts_qt.hpp"

namespace glimmer::qt {

namespace {

// Turns the program's requests for message boxes and for opening addresses into Qt calls. The ToQ
// helpers convert UTF-8 text and the icon kinds, Show blocks in a modal box and maps Qt's button
// code back to the program's own result, and Open hands an address to the desktop.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QMessageBox::Icon ToQ(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageResult QtMessageBoxes::Show(std::string_view text, std::string_view title, MessageIcon icon,
                                   MessageButtons buttons) {
    QMessageBox box(ToQ(icon), ToQ(title), ToQ(text),
                    buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                     : QMessageBox::Ok,
                    owner_);
    box.setTextFormat(Qt::PlainText);            // a text is always shown as it is, never as markup
    box.setWindowFlag(Qt::WindowStaysOnTopHint); // above a full-screen saver too
    box.setFont(MessageBoxFont());
    const int result = box.exec();
    // With a single button there is nothing to choose, so closing the box in another way counts as
    // Ok too.
    if (buttons == MessageButtons::Ok)
        return MessageResult::Ok;
    // Whatever is not an explicit Yes, such as Escape, counts as No.
    return result == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
}

bool QtShellOpen::Open(std::string_view address) {
    // Strict parsing leaves a malformed address, such as one with a lone percent sign, invalid
    // instead of repairing it, and the open then fails.
    return QDesktopServices::openUrl(QUrl(ToQ(address), QUrl::StrictMode));
}

} // namespace glimmer::qt
