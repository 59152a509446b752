/*
 * Maps texts that scripts store to what the interface shows. ShownName walks a fixed table of
 * stored texts and returns the translation paired with the first one that matches, looked up
 * through Tr when it is called. A text with no entry comes back unchanged. ShownProgress keeps a
 * progress text's numbers and replaces only the written prefix that run::kProgressFormat gives it
 * with the translated prefix.
 */
#include "ui/StoredTexts.h"

#include <array>

#include "model/Catalogue.h"
#include "run/ScriptRunner.h"
#include "ui/Common.h"
#include "ui/Tr.h"

namespace quenvale::ui {
namespace {

// One stored text with its translatable shown form; the stored side is compared by content.
struct Named {
  std::string_view stored;
  Tr shown;
};

// The catalogue repeats the stored texts so that lupdate sees them.
constexpr std::array kNames = {
    Named{model::kClickLeft, TrText("StoredTexts", "Chuột Trái")},
    Named{model::kClickRight, TrText("StoredTexts", "Chuột Phải")},
    Named{model::kClickLeftDouble, TrText("StoredTexts", "Chuột Trái 2 Lần")},
    Named{model::kClickRightDouble, TrText("StoredTexts", "Chuột Phải 2 Lần")},
    Named{model::kWheelUp, TrText("StoredTexts", "Lăn chuột lên")},
    Named{model::kWheelDown, TrText("StoredTexts", "Lăn chuột xuống")},
    Named{model::kKeyboardButton, TrText("StoredTexts", "Bàn phím")},
    Named{model::kCaptureModeMarker, TrText("StoredTexts", "Chế độ chiếm chuột")},
    // Column captions ("STT", "X", "Y", "Class" and "Filter" stay as they are).
    Named{model::kListCaptions[0], TrText("StoredTexts", "STT")},
    Named{model::kListCaptions[1], TrText("StoredTexts", "Phím")},
    Named{model::kListCaptions[4], TrText("StoredTexts", "Kiểu")},
    Named{model::kListCaptions[5], TrText("StoredTexts", "Chờ")},
    Named{model::kListCaptions[6], TrText("StoredTexts", "Cửa sổ")},
    Named{model::kListCaptions[7], TrText("StoredTexts", "Đè")},
    Named{model::kListCaptions[10], TrText("StoredTexts", "Ghi chú")},
};

constexpr Tr kProgress = TrText("StoredTexts", "Hiện tại/Kết thúc: ");

}  // namespace

QString ShownProgress(const std::string& progress) {
  // The prefix is everything in the format before its first "%d"; with no "%d", find gives npos
  // and the whole format becomes the prefix.
  const std::string_view written = run::kProgressFormat.substr(0, run::kProgressFormat.find("%d"));
  // A text that does not start with that prefix is shown as it is, untranslated.
  if (progress.compare(0, written.size(), written) != 0) return ToQString(progress);
  // For a progress of the prefix followed by "3/10", the result is the translated prefix followed
  // by "3/10".
  return kProgress + ToQString(std::string_view(progress).substr(written.size()));
}

QString ShownName(std::string_view stored) {
  for (const Named& name : kNames) {
    if (name.stored == stored) return name.shown;
  }
  return ToQString(stored);
}

}  // namespace quenvale::ui
