#pragma once

#include <QString>

#include "ui/Tr.h"

// Texts shared by every window of the program.
namespace quenvale::ui::texts {

inline const QString kProgramTitle = QStringLiteral("Quenvale");
// Caption of input-check boxes with one OK button.
inline constexpr Tr kInfoCaption = TrText("Common", "Thông Báo");
// Caption of Yes/No questions.
inline constexpr Tr kQuestionCaption = TrText("Common", "Thông báo");
inline constexpr Tr kScriptFilter = TrText("Common", "INI File (*.ini)");
inline const QString kScriptSuffix = QStringLiteral("ini");

}  // namespace quenvale::ui::texts
