#pragma once
// The small pictures of the six command buttons, drawn at start-up; Qt derives the disabled
// look from them.

#include <QIcon>

namespace tapestra::app {

enum class ButtonIcon { File, Preview, Play, Save, Font, Print };

QIcon buttonIcon(ButtonIcon which);

}  // namespace tapestra::app
