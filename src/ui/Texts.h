#pragma once

#include <QString>

// Texts shared by every window of the program.
namespace quenvale::ui::texts {

inline const QString kProgramTitle = QStringLiteral("Quenvale");
// Caption of input-check boxes with one OK button.
inline const QString kInfoCaption = QStringLiteral("Thông Báo");
// Caption of Yes/No questions.
inline const QString kQuestionCaption = QStringLiteral("Thông báo");
inline const QString kScriptFilter = QStringLiteral("INI File (*.ini)");
inline const QString kScriptSuffix = QStringLiteral("ini");

}  // namespace quenvale::ui::texts
