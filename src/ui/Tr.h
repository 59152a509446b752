#pragma once

#include <QCoreApplication>
#include <QString>
#include <utility>

namespace quenvale::ui {

// A text of the interface: its Vietnamese source and the catalogue context
// it is translated in, looked up each time it is shown, so texts made before
// the translator was installed still follow it. TrText is how lupdate finds
// them (it is told that TrText spells QT_TRANSLATE_NOOP).
class Tr {
 public:
  constexpr Tr(const char* context, const char* source) noexcept : context_(context), source_(source) {}
  operator QString() const { return QCoreApplication::translate(context_, source_); }  // NOLINT: a text
  QString str() const { return *this; }
  template <typename... Args>
  QString arg(Args&&... args) const {
    return str().arg(std::forward<Args>(args)...);
  }
  const char* context() const noexcept { return context_; }
  const char* source() const noexcept { return source_; }

 private:
  const char* context_;
  const char* source_;
};

constexpr Tr TrText(const char* context, const char* source) noexcept { return Tr(context, source); }

}  // namespace quenvale::ui
