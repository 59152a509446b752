#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quenvale::ui {

// What the interface shows for a text that scripts store (a click kind, the
// keyboard mark, the capture-mode mark, a column caption): its translation
// when it has one, else the stored text itself. Files keep the stored text
// whatever the language; only what is shown changes.
QString ShownName(std::string_view stored);

// A run's progress text ("Hiện tại/Kết thúc: 3/10") in the interface's language.
QString ShownProgress(const std::string& progress);

}  // namespace quenvale::ui
