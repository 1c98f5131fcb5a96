// The pictures themselves: ten scenes, the start picture and the settings preview.
#pragma once

#include <QImage>

namespace picgen {

constexpr int kSceneCount = 10;

// Scene `number` (1..10) at 800 x 600.
QImage paintScene(int number);
// The picture shown when the screen saver starts: a lit house, trees and a carriage.
QImage paintStart();
// The small settings preview: a cabin by a frozen stream at dusk, 153 x 115.
QImage paintPreview();

} // namespace picgen
