/*
 * A plain text edit that remembers each line break's original kind. shadow_ holds the document's
 * raw text, with one U+2029 per break, and breaks_ holds the kind of each break in order. On every
 * content change, follow compares shadow_ with the new text by common head and tail and replaces
 * the kinds in the changed span. New kinds are taken from incoming_, filled by setText or a paste,
 * or else from typed_. text() rebuilds the string by turning each U+2029 back into its stored
 * kind.
 */
#include "ui/dialogs/TextMemo.h"

#include <QMimeData>
#include <QTextDocument>
#include <algorithm>

namespace quenvale::ui {

namespace {
// What a plain text edit makes a block of, besides CR and LF.
constexpr QChar kParagraph = QChar::ParagraphSeparator;
constexpr QChar kFrameStart(0xFDD0);
constexpr QChar kFrameEnd(0xFDD1);

qsizetype CountBreaks(const QString& text, qsizetype from, qsizetype to) {
  return std::count(text.cbegin() + from, text.cbegin() + to, kParagraph);
}
}  // namespace

TextMemo::TextMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChanged, this, &TextMemo::follow);
}

std::vector<TextMemo::Break> TextMemo::BreaksOf(const QString& text) {
  std::vector<Break> breaks;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A CR LF pair counts as one break and the LF is skipped. For example, "a\r\nb\rc" gives CrLf
    // then Cr.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      breaks.push_back(Break::CrLf);
      ++i;
    } else if (c == u'\r') {
      breaks.push_back(Break::Cr);
    } else if (c == u'\n') {
      breaks.push_back(Break::Lf);
    } else if (c == kParagraph) {
      breaks.push_back(Break::Paragraph);
    } else if (c == kFrameStart) {
      breaks.push_back(Break::FrameStart);
    } else if (c == kFrameEnd) {
      breaks.push_back(Break::FrameEnd);
    }
  }
  return breaks;
}

void TextMemo::setText(const QString& text) {
  incoming_ = BreaksOf(text);
  // Enter then produces the kind of the text's first break. For example, after "x\r\ny" typed
  // breaks become CrLf.
  typed_ = incoming_.empty() ? Break::Lf : incoming_.front();
  setPlainText(text);
  // setPlainText emits contentsChanged synchronously, so follow has already used these kinds.
  // Clearing them makes later typing fall back to typed_.
  incoming_.clear();
}

void TextMemo::insertFromMimeData(const QMimeData* source) {
  if (source != nullptr && source->hasText()) incoming_ = BreaksOf(source->text());
  QPlainTextEdit::insertFromMimeData(source);
  incoming_.clear();
}

void TextMemo::follow() {
  const QString now = document()->toRawText();
  // Only the part between what stayed at either end changed.
  const qsizetype shorter = std::min(shadow_.size(), now.size());
  // Example: shadow "ab¶c" against now "ab¶x¶c" gives head 3 and tail 1. That yields first 1,
  // removed 0 and added 1, so one kind is inserted at index 1.
  qsizetype head = 0;
  while (head < shorter && shadow_[head] == now[head]) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && shadow_[shadow_.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  const auto first = static_cast<std::size_t>(CountBreaks(shadow_, 0, head));
  const auto removed = static_cast<std::size_t>(CountBreaks(shadow_, head, shadow_.size() - tail));
  const auto added = static_cast<std::size_t>(CountBreaks(now, head, now.size() - tail));
  std::vector<Break> kinds;
  for (std::size_t i = 0; i < added; ++i) {
    if (!incoming_.empty()) {
      kinds.push_back(incoming_.front());
      incoming_.erase(incoming_.begin());
    } else {
      kinds.push_back(typed_);
    }
  }
  // Both ends are clamped to breaks_, so a count past its end inserts or erases at the end instead
  // of overrunning.
  const auto at = breaks_.begin() + static_cast<std::ptrdiff_t>(std::min(first, breaks_.size()));
  const auto end = at + static_cast<std::ptrdiff_t>(std::min(removed, static_cast<std::size_t>(breaks_.end() - at)));
  // erase returns the position of the removed span, and the new kinds are inserted exactly there.
  breaks_.insert(breaks_.erase(at, end), kinds.begin(), kinds.end());
  shadow_ = now;
}

QString TextMemo::text() const {
  QString text;
  text.reserve(shadow_.size());
  std::size_t next = 0;
  for (const QChar c : shadow_) {
    if (c != kParagraph) {
      text += c;
      continue;
    }
    // A break with no stored kind is written as typed_.
    switch (next < breaks_.size() ? breaks_[next] : typed_) {
      case Break::Lf: text += u'\n'; break;
      case Break::CrLf: text += QStringLiteral("\r\n"); break;
      case Break::Cr: text += u'\r'; break;
      case Break::Paragraph: text += kParagraph; break;
      case Break::FrameStart: text += kFrameStart; break;
      case Break::FrameEnd: text += kFrameEnd; break;
    }
    ++next;
  }
  return text;
}

}  // namespace quenvale::ui
