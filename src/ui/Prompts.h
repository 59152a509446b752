#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace quenvale::platform {
class Shell;
enum class OpenAs;
}

namespace quenvale::ui {

enum class Answer { Yes, No, Cancel };

// Every modal box and file dialog of the program goes through this seam, so
// tests answer them without blocking.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // An information or error box with one OK button; the text is shown as it is.
  virtual void inform(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A question with Yes and No buttons and the question icon.
  virtual Answer ask(QWidget* parent, const QString& caption, const QString& text) = 0;
  // An existing file; nullopt when cancelled.
  virtual std::optional<QString> openFile(QWidget* parent, const QString& filter) = 0;
  // A file a script line names: an existing one or a new name typed in the
  // dialog, since the line may run once the file is there; nullopt when
  // cancelled.
  virtual std::optional<QString> chooseFile(QWidget* parent, const QString& filter) { return openFile(parent, filter); }
  virtual std::optional<QString> saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
  // A folder; nullopt when cancelled.
  virtual std::optional<QString> openFolder(QWidget* parent) {
    (void)parent;
    return std::nullopt;
  }
};

class MessageBox;

// A box as WidgetPrompts shows it (see MessageBox).
std::unique_ptr<MessageBox> MakeMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                           bool question);

// Hands `target` to the desktop's opener, taken `as` a file (the default: an
// address needs its scheme or a host name) or as a site. When it names
// nothing or nothing could be started, the box says so, naming the target and
// the reason; returns false then.
bool OpenOrTell(platform::Shell& shell, Prompts& prompts, QWidget* parent, const std::string& target);
bool OpenOrTell(platform::Shell& shell, Prompts& prompts, QWidget* parent, const std::string& target,
                platform::OpenAs as);

// The real boxes and dialogs (QMessageBox, QFileDialog).
class WidgetPrompts final : public Prompts {
 public:
  void inform(QWidget* parent, const QString& caption, const QString& text) override;
  Answer ask(QWidget* parent, const QString& caption, const QString& text) override;
  std::optional<QString> openFile(QWidget* parent, const QString& filter) override;
  std::optional<QString> chooseFile(QWidget* parent, const QString& filter) override;
  std::optional<QString> saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
  std::optional<QString> openFolder(QWidget* parent) override;
};

}  // namespace quenvale::ui
