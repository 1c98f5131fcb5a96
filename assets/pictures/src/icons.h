// Window icons: a snowflake for the screen saver and a speech bubble for the feedback window.
#pragma once

#include <QImage>

namespace picgen {

QImage paintAppIcon(int size);
QImage paintFeedbackIcon(int size);

} // namespace picgen
