#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "UiFixture.h"
#include "ui/Accessibility.h"
#include "ui/assembly/Assembly.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace quenvale::ui::testing {
namespace {

// Every window as the program makes it.
class Accessibility : public UiFixture {
 protected:
  Windows windows;

  void SetUp() override {
    UiFixture::SetUp();
    windows = AssembleWindows(*form, *services);
  }

  QWidget* window(const QString& name) {
    if (name == form->objectName()) return form.get();
    auto* w = form->findChild<QWidget*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }

  std::vector<QWidget*> allWindows() {
    std::vector<QWidget*> out{form.get()};
    for (QDialog* d : form->findChildren<QDialog*>()) out.push_back(d);
    return out;
  }

  static void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << w->objectName().toStdString();
  }

  // The nearest named widget: Qt's own parts (a combo's edit, a tab
  // widget's bar) stand for their owner.
  static QString nameOf(QWidget* w) {
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))) {
      w = w->parentWidget();
    }
    return w ? w->objectName() : QStringLiteral("(none)");
  }

  // The stops Tab visits from the window's first one, all controls enabled
  // (a disabled one is skipped, which would hide where it stands).
  static QStringList tabCycle(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isWindow()) w->setEnabled(true);
    }
    showActive(window);
    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && !w->focusProxy()) {
        first = w;
        break;
      }
    }
    if (!first) return {};
    // The window hidden last may still be the active one for a moment.
    const bool focused = QTest::qWaitFor([&] {
      first->setFocus(Qt::TabFocusReason);
      return QApplication::focusWidget() == first;
    });
    EXPECT_TRUE(focused) << window->objectName().toStdString();
    QStringList names{nameOf(first)};
    for (int i = 0; i < 80; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (now == first || !now) break;
      names << nameOf(now);
    }
    window->hide();
    return names;
  }
};

QString Name(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QString();
}

// What a screen reader says for the control: its name, or else the label it
// is labelled by (on Linux a combo box's name is its text, by Qt's design).
QString Label(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (!a) return {};
  if (a->role() != QAccessible::ComboBox && !a->text(QAccessible::Name).isEmpty()) return a->text(QAccessible::Name);
  const auto labels = a->relations(QAccessible::Label);
  return labels.isEmpty() ? a->text(QAccessible::Name) : labels.first().first->text(QAccessible::Name);
}

QAccessible::Role Role(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->role() : QAccessible::NoRole;
}

// Walks every window, pages not shown included: each control the keyboard
// reaches has a name and a role a screen reader can say.
TEST_F(Accessibility, EveryFocusableControlHasANameAndARole) {
  QStringList nameless;
  for (QWidget* top : allWindows()) {
    for (QWidget* w : top->findChildren<QWidget*>()) {
      // A control hidden by itself (the cell editor between edits) is out of reach.
      if (w->window() != top || !(w->focusPolicy() & Qt::TabFocus) || w->isHidden()) continue;
      // One that passes the focus on must not look like a stop of its own,
      // unless its parent keeps it out of the tree (a hot-key box's edit).
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (w->focusProxy() && (!a->state().focusable || a->parent()->indexOfChild(a) < 0)) continue;
      // Parts Qt draws for scrolling (tab bar arrows) take no focus of their own.
      if (qobject_cast<QToolButton*>(w) && w->objectName().startsWith(QLatin1String("ScrollLeft"))) continue;
      if (qobject_cast<QToolButton*>(w) && w->objectName().startsWith(QLatin1String("ScrollRight"))) continue;
      const QAccessible::Role role = Role(w);
      if (Label(w).trimmed().isEmpty() || role == QAccessible::Client || role == QAccessible::NoRole) {
        nameless << QStringLiteral("%1/%2 (%3, role 0x%4)")
                        .arg(top->objectName(), nameOf(w), QString::fromLatin1(w->metaObject()->className()))
                        .arg(int(role), 0, 16);
      }
    }
  }
  EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
}

// The controls the labels name, and the picture buttons.
TEST_F(Accessibility, ControlsAreNamedByTheirLabels) {
  struct Case {
    const char* window;
    const char* control;
    QString name;
    QAccessible::Role role;
  };
  const QString settingKeys[] = {QStringLiteral("Phím tắt lấy tọa độ: "), QStringLiteral("Phím tắt chạy kịch bản: "),
                                 QStringLiteral("Phím tắt dừng kịch bản: ")};
  const Case cases[] = {
      {"Main_Form", "edtCoords", QStringLiteral("Tọa độ:"), QAccessible::EditableText},
      {"Main_Form", "edtTitleWindow", QStringLiteral("Cửa sổ:"), QAccessible::EditableText},
      {"Main_Form", "edtDelay", QStringLiteral("Chờ:"), QAccessible::EditableText},
      {"Main_Form", "cbbTypeClick", QStringLiteral("Kiểu:"), QAccessible::ComboBox},
      {"Main_Form", "edtKeyBoard", QStringLiteral("Phím:"), QAccessible::EditableText},
      {"Main_Form", "edtNote", QStringLiteral("Ghi chú:"), QAccessible::EditableText},
      {"Main_Form", "btnGetPos", QStringLiteral("Lấy tọa độ"), QAccessible::PushButton},
      {"Main_Form", "btnOpenOSK", QStringLiteral("Bàn phím ảo"), QAccessible::PushButton},
      {"Main_Form", "chkIsScreenPos", QStringLiteral("Lấy tọa độ với chế độ chiếm chuột"), QAccessible::CheckBox},
      {"Main_Form", "btnPlay", QStringLiteral("Chạy"), QAccessible::PushButton},
      {"Main_Form", "btnSave", QStringLiteral("Lưu"), QAccessible::PushButton},
      {"Form_MoveWindow", "edtx", QStringLiteral("X:"), QAccessible::EditableText},
      {"Form_MoveWindow", "edty", QStringLiteral("Y:"), QAccessible::EditableText},
      {"Form_MoveWindow", "edtw", QStringLiteral("Dài:"), QAccessible::EditableText},
      {"Form_MoveWindow", "edth", QStringLiteral("Rộng:"), QAccessible::EditableText},
      {"Form_MoveWindow", "edtSleep", QStringLiteral("Chờ:"), QAccessible::EditableText},
      {"Form_CloseWinow", "cbbListWin", QStringLiteral("Cửa sổ:"), QAccessible::ComboBox},
      {"Form_CopyFile", "edtPathName", QStringLiteral("Tên tập tin:"), QAccessible::EditableText},
      {"Form_RunScript", "Edit1", QStringLiteral("Số lần lặp:"), QAccessible::EditableText},
      {"Form_IFFileExist", "Edit2", QStringLiteral("Chọn kịch bản cần thêm"), QAccessible::EditableText},
      {"Form_Color", "Edittd1", QStringLiteral("Tọa độ:"), QAccessible::EditableText},
      {"Form_Color", "RadioButton9", QStringLiteral("Tọa độ 1:"), QAccessible::RadioButton},
      {"Form_Color", "edt_TimeoutWait", QStringLiteral("- Timeout:"), QAccessible::EditableText},
      {"Form_Repeat", "edtRepeat", QStringLiteral("Số lần lặp:"), QAccessible::EditableText},
      {"Form_OSK", "sEdit1", QStringLiteral("Phím : "), QAccessible::EditableText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + "/" + c.control);
    auto* w = window(QString::fromLatin1(c.window))->findChild<QWidget*>(QString::fromLatin1(c.control));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Label(w), c.name);
    EXPECT_EQ(Role(w), c.role);
  }
  // The hot-key boxes: text fields named by their labels, showing the key.
  for (int i = 0; i < 3; ++i) {
    auto* box = window(QStringLiteral("Form_Setting"))->findChild<QWidget*>(QStringLiteral("HotKey%1").arg(i + 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Name(box), settingKeys[i]);
    EXPECT_EQ(Role(box), QAccessible::EditableText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value), QStringLiteral("F%1").arg(i + 4));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->childCount(), 0) << "the edit inside is no second field";
  }
  auto* windowCombo = window(QStringLiteral("Form_CloseWinow"))->findChild<QComboBox*>(QStringLiteral("cbbListWin"));
  EXPECT_EQ(Name(windowCombo->lineEdit()), QStringLiteral("Cửa sổ:")) << "the edit inside the combo";
  // The script list is named as its tab, mark included.
  EXPECT_EQ(Name(doc().view()), QStringLiteral("Kịch bản 0"));
  EXPECT_EQ(Role(doc().view()), QAccessible::Table);
  doc().setModified(true);
  EXPECT_EQ(Name(doc().view()), QStringLiteral("Kịch bản 0 *"));
}

// "Chạy" and "Lưu" press as their faces do; their menus stay reachable.
TEST_F(Accessibility, MenuButtonsPressThroughAssistiveTools) {
  QAccessibleActionInterface* play = QAccessible::queryAccessibleInterface(form->btnPlay)->actionInterface();
  ASSERT_NE(play, nullptr);
  const QStringList actions = play->actionNames();
  ASSERT_GE(actions.size(), 2);
  EXPECT_EQ(actions[0], QAccessibleActionInterface::pressAction()) << "the default action presses";
  EXPECT_TRUE(actions.contains(QAccessibleActionInterface::showMenuAction()));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(form->btnPlay)->state().hasPopup);

  QSignalSpy played(form->mniPlay, &QAction::triggered);
  QSignalSpy saved(form->mniSave, &QAction::triggered);
  play->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(played.count(), 1);
  QAccessible::queryAccessibleInterface(form->btnSave)->actionInterface()->doAction(
      QAccessibleActionInterface::pressAction());
  EXPECT_EQ(saved.count(), 1);

  bool menuShown = false;
  QTimer::singleShot(50, form.get(), [&] {
    menuShown = form->PopupMenu_Play->isVisible();
    form->PopupMenu_Play->close();
  });
  play->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(played.count(), 1) << "opening the menu plays nothing";

  // Disabled, it offers nothing to press.
  form->btnStop->setEnabled(false);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(form->btnStop)
                   ->actionInterface()
                   ->actionNames()
                   .contains(QAccessibleActionInterface::pressAction()));
}

// While a reader listens, Qt makes a button's interface as soon as its caption
// is set, before the button has its menu; making the window accessible
// replaces that one.
TEST(MenuButton, AnInterfaceMadeBeforeTheMenuIsReplaced) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* button = new QToolButton;
  layout->addWidget(button);
  button->setText(QStringLiteral("Chạy"));
  ASSERT_NE(QAccessible::queryAccessibleInterface(button), nullptr);
  QMenu menu;
  menu.addAction(QStringLiteral("x"));
  button->setMenu(&menu);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  auto firstAction = [&] {
    return QAccessible::queryAccessibleInterface(button)->actionInterface()->actionNames().value(0);
  };
  ASSERT_NE(firstAction(), QAccessibleActionInterface::pressAction()) << "Qt's own interface";
  MakeAccessible(&window);
  EXPECT_EQ(firstAction(), QAccessibleActionInterface::pressAction());
  MakeAccessible(&window);
  EXPECT_EQ(firstAction(), QAccessibleActionInterface::pressAction()) << "a second call keeps it";
}

// Tab visits each window's controls as they stand: rows top to bottom, each
// left to right, a tab strip before its page, of a group of radios the one
// chosen.
TEST_F(Accessibility, TabFollowsTheVisualOrderInEveryWindow) {
  const QStringList windowDialog{"cbbListWin", "Refresh", "edtSleep", "OK", "Cancel"};
  const QStringList file{"edtPathName", "btnOpen", "edtSleep", "OK", "Cancel"};
  const std::pair<const char*, QStringList> cases[] = {
      {"Form_CloseWinow", windowDialog},
      {"Form_ActivateWindow", windowDialog},
      {"Form_WaitWindow", {"cbbListWin", "Refresh", "Edit1", "edtSleep", "OK", "Cancel"}},
      {"Form_MoveWindow",
       {"cbbListWin", "Refresh", "edtx", "edty", "edtw", "edth", "btnGetPos", "edtSleep", "OK", "Cancel"}},
      {"Form_IFWindowExist",
       {"cbbListWin", "Refresh", "edtSleep", "PageControl1", "RadioButton3", "Edit2", "Button4", "OK",
        "Cancel"}},
      {"Form_OpenFile", file},
      {"Form_DelFile", file},
      {"Form_CopyFile", {"edtPathName", "btnOpen1", "edtPathName2", "btnOpen2", "edtSleep", "OK", "Cancel"}},
      {"Form_IFFileExist",
       {"edtPathName", "Refresh", "edtSleep", "PageControl1", "RadioButton1", "Edit1", "Open", "OK",
        "Cancel"}},
      {"Form_AddText2ClipBoard", {"Memo1", "Button1", "Button2", "Button3"}},
      {"Form_ShowMsg", {"Memo1", "edtSleep", "Button1", "Button4", "Button2", "Button3"}},
      {"Form_OpenSite", {"edtSite", "edtSleep", "Button1", "Button2", "Button3"}},
      {"Form_RunScript", {"edtPath", "Button1", "Edit1", "edtSleep", "Button2", "Button3"}},
      {"Form_ShutDown", {"ComboBox1", "edtSleep", "Button2", "Button3"}},
      {"Form_Color",
       {"TrackBar1", "cbLaymamau", "PageControl2", "RadioButton5", "PageControl1", "Edittd1", "Editmamau1",
        "Ra_kolamgi1", "editduongdan1", "Button1", "Edit4", "Button2"}},
      {"Form_Setting",
       {"HotKey1", "HotKey2", "HotKey3", "ComboBox1", "cbbLanguage", "CheckBox1", "CheckBox2", "CheckBox3", "Button2", "Button1"}},
      {"Form_Repeat", {"edtRepeat", "edtDelayRepeat", "chk1", "btn1"}},
      {"Form_OSK", {"sEdit1", "sButton1", "sButton2"}},
      {"Form_Record", {"chay", "ketthuc"}},
      {"Form_ManagerWindow", {"sPageControl1", "sListBox3"}},
      {"Form_AboutMe", {}},
      {"Main_Form",
       {"btnNew", "btnOpen", "btnSave", "btnPlay", "btnStop", "btnRepeat", "btnInsert", "btnRecord", "btnSetting",
        "CategoryPanel1Header", "chkIsScreenPos", "edtCoords", "btnGetPos", "edtTitleWindow", "edtDelay",
        "cbbTypeClick", "edtKeyBoard", "btnOpenOSK", "edtNote", "Button2", "CategoryPanel2Header",
        "CategoryPanel3Header", "CategoryPanel4Header", "CategoryPanel5Header", "PageControl1", "LV"}},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tabCycle(window(QString::fromLatin1(name))), expected);
  }
}

}  // namespace
}  // namespace quenvale::ui::testing
