#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

namespace quenvale::ui {

// A multi-line text box that gives back the text it was given or that was
// typed or pasted into it, character for character. A plain text edit keeps
// every line break as a paragraph of its own and reads them all back as LF,
// no-break spaces as spaces and U+2028 as LF; this one remembers what each
// break was (LF, CR LF, CR or U+2029) and reads the document's own characters.
// A break typed with Enter is the kind of the first break of the text last
// set, LF when it had none.
class TextMemo final : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextMemo(QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;

 protected:
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // What each block break of the document stood for (the last two are the
  // frame marks, which a plain text edit breaks at as well).
  enum class Break : unsigned char { Lf, CrLf, Cr, Paragraph, FrameStart, FrameEnd };
  static std::vector<Break> BreaksOf(const QString& text);
  // Brings the breaks in line with the document after any change.
  void follow();

  // The document's text as it was after the last change, one U+2029 a break.
  QString shadow_;
  // The kind of each break of shadow_, in order.
  std::vector<Break> breaks_;
  // The kinds the breaks of text being set or pasted take, in order.
  std::vector<Break> incoming_;
  Break typed_ = Break::Lf;
};

}  // namespace quenvale::ui
