#include "X11TestSupport.h"

#include <condition_variable>
#include <utility>

namespace quenvale::x11test {
namespace {

using platform::KeyCombo;
using platform::MouseButton;
namespace vk = platform::vk;
namespace mod = platform::mod;

KeyCombo Combo(int key, int modifiers) {
  return {static_cast<platform::KeyCode>(key), static_cast<platform::Modifiers>(modifiers)};
}

// Collects what the backend's thread reports.
template <class T>
class Inbox {
 public:
  void add(T value) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(value);
    }
    cv_.notify_all();
  }
  // Waits until `count` items arrived (or a few seconds passed) and returns them.
  std::vector<T> take(std::size_t count) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(3), [&] { return items_.size() >= count; });
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<T> items_;
};

TEST(HotKeysTest, GrabbedKeysAreReportedAndTakenOnesFail) {
  auto& hotKeys = TheBackend().hotKeys();
  auto& lib = TheBackend().automation();
  TestClient client;
  Window w = client.createTopLevel({"Quenvale hot keys", "HotKeys", {100, 100, 300, 200}});
  client.showAndFocus(w);

  Inbox<int> ids;
  hotKeys.setHandler([&](int id) { ids.add(id); });
  ASSERT_TRUE(hotKeys.registerHotKey(1, Combo(vk::F1 + 8, 0)));  // F9
  ASSERT_TRUE(hotKeys.registerHotKey(2, Combo(vk::F1 + 9, mod::Control | mod::Shift)));  // Ctrl+Shift+F10
  // Whatever Caps Lock and Num Lock say.
  lib.AU3_Send("{F9}{CAPSLOCK on}{NUMLOCK on}^+{F10}{F10}{CAPSLOCK off}{NUMLOCK off}", 0);
  EXPECT_EQ(ids.take(2), (std::vector<int>{1, 2}));

  // Unregistered keys are not reported: only the later grabbed key arrives.
  hotKeys.unregisterHotKey(1);
  lib.AU3_Send("{F9}^+{F10}", 0);
  EXPECT_EQ(ids.take(1), (std::vector<int>{2}));

  // A combination another client holds cannot be had.
  const KeyCode f11 = XKeysymToKeycode(client.display(), XK_F11);
  XGrabKey(client.display(), f11, AnyModifier, client.root(), False, GrabModeAsync, GrabModeAsync);
  XSync(client.display(), False);
  EXPECT_FALSE(hotKeys.registerHotKey(3, Combo(vk::F1 + 10, mod::Alt)));
  XUngrabKey(client.display(), f11, AnyModifier, client.root());
  XSync(client.display(), False);
  EXPECT_TRUE(hotKeys.registerHotKey(3, Combo(vk::F1 + 10, mod::Alt)));

  for (int id : {1, 2, 3}) hotKeys.unregisterHotKey(id);
  hotKeys.setHandler(nullptr);
  EXPECT_FALSE(hotKeys.registerHotKey(4, Combo(0x07, 0)));  // a code with no key
}

TEST(HotKeysTest, AHeldKeyFailsAfterAnotherLibraryTookTheErrorHandler) {
  // The window program starts Qt's X11 platform after the backend, and Qt
  // puts its own Xlib error handler in place, which hid BadAccess.
  auto& hotKeys = TheBackend().hotKeys();
  TestClient client;
  const KeyCode f4 = XKeysymToKeycode(client.display(), XK_F4);
  XGrabKey(client.display(), f4, 0, client.root(), False, GrabModeAsync, GrabModeAsync);
  XSync(client.display(), False);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  EXPECT_FALSE(hotKeys.registerHotKey(8, Combo(vk::F1 + 3, 0)));
  EXPECT_FALSE(hotKeys.registerHotKeyAnyModifiers(8, Combo(vk::F1 + 3, 0)));
  XUngrabKey(client.display(), f4, 0, client.root());
  XSync(client.display(), False);
  EXPECT_TRUE(hotKeys.registerHotKey(8, Combo(vk::F1 + 3, 0)));
  hotKeys.unregisterHotKey(8);
}

TEST(HotKeysTest, TheStopKeyWorksWhateverModifiersAScriptHolds) {
  auto& hotKeys = TheBackend().hotKeys();
  auto& lib = TheBackend().automation();
  TestClient client;
  Window w = client.createTopLevel({"Quenvale stop key", "StopKey", {100, 100, 300, 200}});
  client.showAndFocus(w);

  Inbox<int> ids;
  hotKeys.setHandler([&](int id) { ids.add(id); });
  ASSERT_TRUE(hotKeys.registerHotKeyAnyModifiers(5, Combo(vk::F1 + 5, 0)));           // F6, the stop key
  ASSERT_TRUE(hotKeys.registerHotKey(6, Combo(vk::F1 + 6, 0)));                       // F7, exactly
  ASSERT_TRUE(hotKeys.registerHotKeyAnyModifiers(7, Combo(vk::F1 + 7, mod::Control)));  // Ctrl+F8 and more
  // A script holds Shift, then Ctrl too: F6 still stops; F7 is Shift+F7, not F7.
  lib.AU3_Send("{SHIFTDOWN}{F6}{F7}{CTRLDOWN}{F6}{F8}", 0);
  EXPECT_EQ(ids.take(3), (std::vector<int>{5, 5, 7}));
  lib.releaseAll();
  // Its own modifiers are still needed; with nothing held, each fires as before.
  lib.AU3_Send("{F8}{F7}{F6}", 0);
  EXPECT_EQ(ids.take(2), (std::vector<int>{6, 5}));

  // Letting go of one key keeps the other keys' grabs.
  hotKeys.unregisterHotKey(5);
  lib.AU3_Send("{F6}+{F6}{F7}", 0);
  EXPECT_EQ(ids.take(1), (std::vector<int>{6}));
  for (int id : {6, 7}) hotKeys.unregisterHotKey(id);
  hotKeys.setHandler(nullptr);
}

TEST(MouseHookTest, ReportsLeftAndRightPressesWithTheirPoints) {
  auto& hook = TheBackend().mouseHook();
  ASSERT_TRUE(hook.available());
  auto& lib = TheBackend().automation();
  TestClient client;
  Window w = client.createTopLevel({"Quenvale hook", "Hook", {100, 100, 400, 300}});
  client.showAndFocus(w);

  struct Report {
    MouseButton button;
    Point at;
    bool operator==(const Report&) const = default;
  };
  Inbox<Report> reports;
  ASSERT_TRUE(hook.start([&](MouseButton b, Point p) { reports.add({b, p}); }));
  lib.AU3_MouseClick("left", 150, 160, 1, 0);
  EXPECT_EQ(reports.take(1), (std::vector<Report>{{MouseButton::Left, {150, 160}}}));
  lib.AU3_MouseClick("right", 210, 220, 1, 0);
  EXPECT_EQ(reports.take(1), (std::vector<Report>{{MouseButton::Right, {210, 220}}}));
  // Moves, the middle button and the wheel are not reported; the left click after them is.
  lib.AU3_MouseClick("middle", 300, 250, 1, 0);
  lib.AU3_MouseWheel("up", 1);
  lib.AU3_MouseClick("left", 120, 130, 0, 0);
  lib.AU3_MouseClick("left", 130, 140, 1, 0);
  EXPECT_EQ(reports.take(1), (std::vector<Report>{{MouseButton::Left, {130, 140}}}));

  // A press is reported where it happened, even when the pointer moves on at once.
  Display* d = client.display();
  auto pressAndMoveOn = [&](unsigned button, Point at) {
    XTestFakeMotionEvent(d, -1, at.x, at.y, 0);
    XTestFakeButtonEvent(d, button, True, 0);
    XTestFakeMotionEvent(d, -1, 390, 290, 0);
    XTestFakeButtonEvent(d, button, False, 0);
    XSync(d, False);
  };
  pressAndMoveOn(1, {111, 122});
  EXPECT_EQ(reports.take(1), (std::vector<Report>{{MouseButton::Left, {111, 122}}}));
  // A left-handed pointer: the physical first button is the logical right one.
  unsigned char map[256];
  const int buttons = XGetPointerMapping(d, map, 256);
  ASSERT_GE(buttons, 3);
  // Busy until the window manager has let go of the last press.
  auto setMapping = [&] { return client.poll([&] { return XSetPointerMapping(d, map, buttons) == MappingSuccess; }); };
  std::swap(map[0], map[2]);
  ASSERT_TRUE(setMapping());
  hook.stop();
  ASSERT_TRUE(hook.start([&](MouseButton b, Point p) { reports.add({b, p}); }));
  pressAndMoveOn(1, {133, 144});
  EXPECT_EQ(reports.take(1), (std::vector<Report>{{MouseButton::Right, {133, 144}}}));
  std::swap(map[0], map[2]);
  ASSERT_TRUE(setMapping());

  hook.stop();
  client.forget();
  lib.AU3_MouseClick("left", 140, 150, 1, 0);
  // The server handles injected input on its own time: wait until the click was delivered.
  ASSERT_TRUE(client.waitFor([&](const XEvent& e) { return e.type == ButtonPress && e.xbutton.window == w; }));
  ASSERT_TRUE(hook.start([&](MouseButton b, Point p) { reports.add({b, p}); }));
  lib.AU3_MouseClick("right", 160, 170, 1, 0);
  EXPECT_EQ(reports.take(1), (std::vector<Report>{{MouseButton::Right, {160, 170}}}));
  hook.stop();
}

TEST(ClipboardTest, AnotherClientPastesWhatWasPut) {
  auto& lib = TheBackend().automation();
  TestClient client;
  Display* d = client.display();
  Window w = client.createTopLevel({"Quenvale paste", "Paste", {100, 100, 200, 200}});
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom into = XInternAtom(d, "QUENVALE_TEST_PASTE", False);

  // What a pasting client does: ask for a target, wait for the answer, read the property.
  auto paste = [&](Atom target) -> std::optional<std::string> {
    XConvertSelection(d, clipboard, target, into, w, CurrentTime);
    auto e = client.waitFor([&](const XEvent& ev) { return ev.type == SelectionNotify && ev.xselection.requestor == w; });
    if (!e || e->xselection.property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
    std::string text(reinterpret_cast<char*>(data), count * static_cast<unsigned long>(format / 8));
    if (data) XFree(data);
    return text;
  };

  ASSERT_EQ(lib.AU3_ClipPut("Xin chào thế giới"), 1);
  EXPECT_EQ(paste(utf8), "Xin chào thế giới");
  EXPECT_EQ(paste(XA_STRING), "Xin ch\xE0o th? gi?i");  // Latin-1
  const auto targets = paste(XInternAtom(d, "TARGETS", False));
  ASSERT_TRUE(targets);
  const auto* atoms = reinterpret_cast<const Atom*>(targets->data());
  EXPECT_NE(std::find(atoms, atoms + targets->size() / sizeof(Atom), utf8), atoms + targets->size() / sizeof(Atom));

  ASSERT_EQ(lib.AU3_ClipPut("second"), 1);
  EXPECT_EQ(paste(utf8), "second");
  EXPECT_EQ(paste(XInternAtom(d, "image/png", False)), std::nullopt);

  // Emptying leaves nothing to paste.
  ASSERT_EQ(lib.AU3_ClipPut(""), 1);
  EXPECT_EQ(XGetSelectionOwner(d, clipboard), static_cast<Window>(None));
}

}  // namespace
}  // namespace quenvale::x11test
