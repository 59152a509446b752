#pragma once

#include <QList>

class QWidget;

namespace quenvale::ui {

// The widgets under `root` in the order its layouts show them: rows top to
// bottom, each left to right (a grid by row, then column); a tab widget's bar
// before its pages; a main window's menu, tool bars, centre, status bar.
// Fields and buttons are leaves; containers give their contents.
QList<QWidget*> InLayoutOrder(QWidget* root);

// For the keyboard and assistive tools: Tab follows InLayoutOrder; a label
// standing just before a field becomes its buddy, which names the field; a
// tool button with a menu beside it ("Chạy", "Lưu") offers "Press" first,
// then "open menu" (Qt's own offers only the menu); a hot-key box is a text
// field; a tab widget is a group that leaves the focus to its bar. Call once
// the window's layout is complete; again changes nothing.
void MakeAccessible(QWidget* root);

}  // namespace quenvale::ui
