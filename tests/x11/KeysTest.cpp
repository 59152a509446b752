#include "Programs.h"
#include "X11TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <set>
#include <thread>

#include "model/Error.h"

#include "platform/StopSignal.h"

namespace quenvale::x11test {
namespace {

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = &TheBackend().automation();
    w = client.createTopLevel({"Keys target", "KeysTarget", {150, 120, 450, 320}, 0xFFFFFF, true});
    client.showAndFocus(w);
    client.forget();
  }
  void TearDown() override { lib->setInterrupt(nullptr); }

  struct Press {
    KeySym sym;
    unsigned state;
  };
  // The key presses that arrive, up to `count`.
  std::vector<Press> presses(std::size_t count) {
    std::vector<Press> got;
    while (got.size() < count) {
      auto e = client.waitFor([&](const XEvent& ev) { return ev.type == KeyPress && ev.xkey.window == w; });
      if (!e) break;
      got.push_back({client.decoder().keysym(e->xkey), e->xkey.state});
    }
    return got;
  }

  bool anyKeyDown() { return AnyKeyDown(client.display()); }

  TestClient client;
  Window w = 0;
  platform::AutomationLibrary* lib = nullptr;
};

TEST_F(KeysTest, TextArrivesAsTypedAndTheKeyboardMapIsLeftAsItWas) {
  struct Case {
    const char* keys;
    int mode;
    const char* typed;
  };
  const std::string before = KeyboardMapDump(client.display());
  for (const Case& c : {Case{"hello World 42", 0, "hello World 42"},
                        Case{"a{ENTER}b{TAB 3}c", 0, "a\nb\t\t\tc"},
                        Case{"x{a 4}{!}{+}{^}{#}{{}{}}", 0, "xaaaa!+^#{}"},
                        Case{"{ố 3}{a 2}{ậ 2}", 0, "ốốốaaậậ"},
                        Case{"Xin chào thế giới", 0, "Xin chào thế giới"},
                        Case{"Tiếng Việt: đường, Ứng dụng, ỹ ỵ ẫ", 0, "Tiếng Việt: đường, Ứng dụng, ỹ ỵ ẫ"},
                        Case{"{ASC 7873}{ASC 65}", 0, "ềA"},
                        Case{"^a+b!{x}", 1, "^a+b!{x}"},
                        Case{"€ → ½ ß Привет 漢字", 0, "€ → ½ ß Привет 漢字"}}) {
    const auto got = TypeInto(client, *lib, w, c.keys, c.mode, Characters(c.typed));
    EXPECT_EQ(got.result, 1) << c.keys;
    EXPECT_EQ(got.text, c.typed) << c.keys;
    EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "") << c.keys;
  }
  EXPECT_FALSE(anyKeyDown());
}

TEST_F(KeysTest, MoreSymbolsThanSpareKeysArriveInBatches) {
  // Several times the symbols the keys that may be lent hold at once (24 on
  // Xvfb), each used twice. Every batch is a change of the map that every
  // program reads again, so a window manager has work for a while after it.
  std::string text;
  for (int pass = 0; pass < 2; ++pass) {
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 120; ++cp) utf8::Append(text, cp);
  }
  const std::string before = KeyboardMapDump(client.display());
  const auto got = TypeInto(client, *lib, w, text, 1, 240);
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.text, text);
  EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "");
}

TEST_F(KeysTest, StopInTheMiddleOfLongTextReleasesEverythingAndRestoresTheMap) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Tiếng Việt có dấu ắ ằ ẳ ẵ ặ. ";
  const std::string before = KeyboardMapDump(client.display());
  platform::StopSignal stop;
  auto send = std::async(std::launch::async, [&] {
    lib->setInterrupt(&stop);
    const int result = lib->AU3_Send("{SHIFTDOWN}" + text, 0);
    lib->setInterrupt(nullptr);
    return result;
  });
  // Some of it arrives, then the user stops.
  client.typedInto(w, 50);
  stop.request();
  client.poll([&] { return send.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_EQ(send.get(), 0);
  EXPECT_FALSE(anyKeyDown());
  EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "");
}

TEST_F(KeysTest, OnlyKeysWithoutAnyFunctionAreLent) {
  Display* d = client.display();
  // Back, Reload and F13 stripped of their symbols: programs still read them
  // by their code (a browser goes back, reloads), so they must not be lent.
  constexpr KeyCode kBack = 166, kReload = 181, kF13 = 191;
  XkbDescPtr saved = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
  for (KeyCode k : {kBack, kReload, kF13}) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(d, k, 1, &none, 1);
  }
  XSync(d, False);
  XkbDescPtr before = XkbGetMap(d, XkbAllClientInfoMask | XkbAllServerInfoMask, XkbUseCoreKbd);
  XkbGetNames(d, XkbKeyNamesMask, before);
  client.forget();

  const std::string text(kVietnameseLetters);
  auto send = std::async(std::launch::async, [&] { return lib->AU3_Send(text, 1); });
  std::set<KeyCode> lent;
  std::string got;
  while (Characters(got) < Characters(text)) {
    auto e = client.waitFor([&](const XEvent& ev) { return ev.type == KeyPress && ev.xkey.window == w; });
    if (!e) break;
    const std::string piece = client.decoder().text(e->xkey);
    if (piece.empty()) continue;
    got += piece;
    lent.insert(static_cast<KeyCode>(e->xkey.keycode));
  }
  client.poll([&] { return send.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_EQ(send.get(), 1);
  EXPECT_EQ(got, text);
  ASSERT_FALSE(lent.empty());
  for (KeyCode k : lent) {
    SCOPED_TRACE(static_cast<int>(k));
    const KeySym* syms = XkbKeySymsPtr(before, k);
    EXPECT_TRUE(std::all_of(syms, syms + XkbKeyNumSyms(before, k), [](KeySym sym) { return sym == NoSymbol; }));
    EXPECT_FALSE(XkbKeyHasActions(before, k) && XkbKeyAction(before, k, 0)->type != XkbSA_NoAction);
    EXPECT_EQ(before->map->modmap[k], 0);
    EXPECT_EQ(before->server->vmodmap[k], 0);
    // No name, or the generic one of a code without a place on keyboards.
    const std::string name(before->names->keys[k].name, strnlen(before->names->keys[k].name, XkbKeyNameLength));
    EXPECT_TRUE(name.empty() || (name[0] == 'I' && name.find_first_not_of("0123456789", 1) == std::string::npos)) << name;
    EXPECT_NE(k, kBack);
    EXPECT_NE(k, kReload);
    EXPECT_NE(k, kF13);
  }
  XkbFreeKeyboard(before, 0, True);
  XkbMapChangesRec back{};
  back.changed = XkbKeySymsMask | XkbKeyActionsMask;
  back.first_key_sym = back.first_key_act = kBack;
  back.num_key_syms = back.num_key_acts = kF13 - kBack + 1;
  XkbChangeMap(d, saved, &back);
  XSync(d, False);
  XkbFreeKeyboard(saved, 0, True);
}

TEST_F(KeysTest, DoubledLettersAreTwoPressesEvenWhereRepeatsAreDropped) {
  // LibreOffice's own X11 look takes a press that comes right after the
  // release of the same key, at the same server time, for auto-repeat.
  const std::string text = "address offset swiss 1000 0.99 www.google.com";
  auto send = std::async(std::launch::async, [&] { return lib->AU3_Send(text, 1); });
  std::string got;
  struct {
    unsigned key = 0;  // none: the last key event was a press
    Time time = 0;
  } release;
  while (Characters(got) < Characters(text)) {
    auto e = client.waitFor([&](const XEvent& ev) {
      return (ev.type == KeyPress || ev.type == KeyRelease) && ev.xkey.window == w;
    });
    if (!e) break;
    if (e->type == KeyRelease) {
      release = {e->xkey.keycode, e->xkey.time};
      continue;
    }
    const bool repeat = release.key == e->xkey.keycode && release.time == e->xkey.time;
    release = {};
    if (!repeat) got += client.decoder().text(e->xkey);
  }
  client.poll([&] { return send.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_EQ(send.get(), 1);
  EXPECT_EQ(got, text);
}

TEST_F(KeysTest, LendingWaitsWhileAnotherProgramHoldsTheKeys) {
  // Another program lends keys now: it owns the display's claim on them.
  Display* other = XOpenDisplay(nullptr);
  const Window holder = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(other, XInternAtom(other, "_QUENVALE_SPARE_KEYS", False), holder, CurrentTime);
  XSync(other, False);
  const std::string before = KeyboardMapDump(client.display());
  // A Send that needs a lent key waits, types nothing, and Stop ends the wait.
  platform::StopSignal stop;
  auto send = std::async(std::launch::async, [&] {
    lib->setInterrupt(&stop);
    const int result = lib->AU3_Send("ab ố", 0);
    lib->setInterrupt(nullptr);
    return result;
  });
  EXPECT_EQ(send.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  stop.request();
  EXPECT_EQ(send.get(), 0);
  for (auto& e : client.pending()) {
    if (e.type == KeyPress && e.xkey.window == w) ADD_FAILURE() << "a key was typed";
  }
  EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "");
  // The holder ends without letting go: the server frees the claim.
  XCloseDisplay(other);
  const auto got = TypeInto(client, *lib, w, "ab ố", 0, 4);
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.text, "ab ố");
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

TEST_F(KeysTest, CharacterThatCannotBeTypedFailsTheLineNamingIt) {
  // Nothing to lend: another program has grabbed every key without symbols
  // or with only seldom used ones...
  Display* other = XOpenDisplay(nullptr);
  XkbDescPtr x = XkbGetMap(other, XkbAllClientInfoMask, XkbUseCoreKbd);
  const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  for (int k = x->min_key_code; k <= x->max_key_code; ++k) {
    const KeySym* syms = XkbKeySymsPtr(x, k);
    const bool seldom = std::all_of(syms, syms + XkbKeyNumSyms(x, k), [](KeySym s) {
      return s == NoSymbol || (s >= 0x1008FF00 && s <= 0x1008FFFF) || (s >= XK_F13 && s <= XK_F35);
    });
    if (seldom) XGrabKey(other, static_cast<KeyCode>(k), AnyModifier, client.root(), False, GrabModeAsync, GrabModeAsync);
  }
  XSync(other, False);
  XSetErrorHandler(previous);
  XkbFreeKeyboard(x, 0, True);
  // ...so a symbol the keyboard lacks fails before anything is typed.
  try {
    lib->AU3_Send("ab ắ", 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("\"ắ\" (U+1EAF)"), std::string::npos) << e.what();
  }
  XCloseDisplay(other);
  for (auto& e : client.pending()) {
    if (e.type == KeyPress && e.xkey.window == w) ADD_FAILURE() << "a key was typed";
  }
  EXPECT_FALSE(anyKeyDown());
}

TEST_F(KeysTest, ModifiersHoldForTheNextKey) {
  ASSERT_EQ(lib->AU3_Send("^a+{HOME}^+s!{F7}b", 0), 1);
  // Modifier presses arrive as keys too; keep only the others.
  std::vector<Press> keys;
  while (keys.size() < 5) {
    const auto got = presses(1);
    if (got.empty()) break;
    if (!IsModifierKey(got[0].sym)) keys.push_back(got[0]);
  }
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0].sym, static_cast<KeySym>(XK_a));
  EXPECT_EQ(keys[0].state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(ControlMask));
  EXPECT_EQ(keys[1].sym, static_cast<KeySym>(XK_Home));
  EXPECT_EQ(keys[1].state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(ShiftMask));
  EXPECT_EQ(keys[2].sym, static_cast<KeySym>(XK_S));
  EXPECT_EQ(keys[2].state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(ControlMask | ShiftMask));
  EXPECT_EQ(keys[3].sym, static_cast<KeySym>(XK_F7));
  EXPECT_EQ(keys[3].state & (ControlMask | ShiftMask | Mod1Mask), static_cast<unsigned>(Mod1Mask));
  EXPECT_EQ(keys[4].sym, static_cast<KeySym>(XK_b));
  EXPECT_EQ(keys[4].state & (ControlMask | ShiftMask | Mod1Mask), 0u);
  EXPECT_FALSE(anyKeyDown());
}

TEST_F(KeysTest, HeldKeysAreReleasedOnStop) {
  // {SHIFT down} stays down after the call, as the notation says...
  ASSERT_EQ(lib->AU3_Send("{SHIFT down}", 0), 1);
  EXPECT_TRUE(anyKeyDown());
  // ...until the run lets go of everything.
  lib->releaseAll();
  EXPECT_FALSE(anyKeyDown());

  // A stop requested while typing ends the typing and releases what was held.
  platform::StopSignal stop;
  lib->setInterrupt(&stop);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop.request();
  });
  const int result = lib->AU3_Send("{CTRLDOWN}{a 5000}", 0);
  stopper.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(anyKeyDown());
}

TEST_F(KeysTest, EachThreadTypesUnderItsOwnStop) {
  // This thread's run is stopping: its typing must end at once...
  platform::StopSignal stopping;
  stopping.request();
  lib->setInterrupt(&stopping);
  // ...while the line of a run on another thread goes on, and ends without
  // taking this thread's stop away.
  int other = -1;
  std::thread([&] {
    platform::StopSignal going;
    lib->setInterrupt(&going);
    other = lib->AU3_Send("b", 0);
    lib->setInterrupt(nullptr);
  }).join();
  EXPECT_EQ(other, 1);
  EXPECT_EQ(client.typedInto(w, 1), "b");
  EXPECT_EQ(lib->AU3_Send("a", 0), 0);
}

TEST_F(KeysTest, UserHeldModifiersAreRestored) {
  // The user holds Ctrl (pressed here through a second XTest client); typed text is not a shortcut.
  const KeyCode ctrl = XKeysymToKeycode(client.display(), XK_Control_L);
  XTestFakeKeyEvent(client.display(), ctrl, True, CurrentTime);
  XSync(client.display(), False);
  client.forget();
  ASSERT_EQ(lib->AU3_Send("q", 0), 1);
  const auto got = presses(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sym, static_cast<KeySym>(XK_q));
  EXPECT_EQ(got[0].state & ControlMask, 0u);
  char keys[32];
  XQueryKeymap(client.display(), keys);
  EXPECT_TRUE(keys[ctrl / 8] & (1 << (ctrl % 8)));
  XTestFakeKeyEvent(client.display(), ctrl, False, CurrentTime);
  XSync(client.display(), False);
}

TEST_F(KeysTest, TheProgramsAnswerEndsTheWaitHoweverItIsSent) {
  // After keys typed on a lent key the Send asks the program whether it has
  // read them, for up to 2 s. It must hear the answer whichever masks it is
  // sent with, and stop waiting for a window that is gone.
  struct Case {
    const char* name;
    long pongMask;  // 0: never answers, but closes its window on the ping
  };
  for (const Case& c : {Case{"GTK, Chromium", SubstructureNotifyMask | SubstructureRedirectMask},
                        Case{"Qt 5, Qt 6", StructureNotifyMask | SubstructureRedirectMask}, Case{"closes", 0}}) {
    SCOPED_TRACE(c.name);
    const Window target =
        client.createTopLevel({"Ping target", "PingTarget", {200, 160, 460, 330}, 0xFFFFFF, true, c.pongMask});
    client.showAndFocus(target);
    client.forget();
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::chrono::steady_clock::rep> returned{0};
    auto send = std::async(std::launch::async, [&] {
      const int result = lib->AU3_Send("ố", 0);
      returned = std::chrono::steady_clock::now().time_since_epoch().count();
      return result;
    });
    ASSERT_EQ(client.typedInto(target, 1), "ố");
    auto answered = std::chrono::steady_clock::now();
    if (c.pongMask == 0) {
      ASSERT_TRUE(client.poll([&] { return client.lastPing() > start; }));
      client.destroy(target);
      answered = std::chrono::steady_clock::now();
    }
    ASSERT_TRUE(client.poll([&] { return returned.load() != 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(send.get(), 1);
    if (c.pongMask != 0) {
      ASSERT_GT(client.lastPong().time_since_epoch().count(), 0) << "no ping came";
      answered = std::max(answered, client.lastPong());
    }
    // Not heard, the Send would end 2 s after its ping.
    const auto waited = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(returned.load())) -
                        answered;
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
  }
}

TEST_F(KeysTest, AStretchIsLentAnewOnlyOnceTheProgramShowsItReadTheLast) {
  // A program that lists the ping, or takes the focus itself, but never
  // answers (hung, or busy for long): the keys of the first stretch stay as
  // they are, and the line fails rather than lend them other symbols the
  // program might read them with.
  WindowSpec pings{"Hung target", "HungTarget", {200, 160, 460, 330}, 0xFFFFFF, true, 0};
  WindowSpec takesFocus{"Hung focus target", "HungTarget", {200, 160, 460, 330}, 0xFFFFFF};
  takesFocus.takesFocus = WindowSpec::TakesFocus::Never;
  std::string text;
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 40; ++cp) utf8::Append(text, cp);
  for (const WindowSpec& spec : {pings, takesFocus}) {
    SCOPED_TRACE(spec.title);
    const Window target = client.createTopLevel(spec);
    client.showAndFocus(target);
    client.forget();
    const std::string before = KeyboardMapDump(client.display());
    auto send = std::async(std::launch::async, [&]() -> std::string {
      try {
        lib->AU3_Send(text, 1);
        return "no error";
      } catch (const Error& e) {
        return e.what();
      }
    });
    const std::string typed = client.typedInto(target, 40, std::chrono::seconds(15));
    const std::string why = send.get();
    EXPECT_NE(why.find("did not show within 10 s that it had read the keys"), std::string::npos) << why;
    // Whatever arrived is the start of the text, exactly: nothing typed on a key lent anew.
    EXPECT_FALSE(typed.empty());
    EXPECT_LT(typed.size(), text.size());
    EXPECT_EQ(text.substr(0, typed.size()), typed);
    EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "");
    EXPECT_FALSE(anyKeyDown());
    client.destroy(target);
  }
}

// Java answers WM_TAKE_FOCUS from a thread that leaves the answer unsent
// until the program wakes up again: it is asked again meanwhile, and every
// stretch still waits for an answer.
TEST_F(KeysTest, AProgramThatAnswersTakeFocusLateGetsEveryCharacter) {
  WindowSpec spec{"Late focus target", "LateTarget", {200, 160, 460, 330}, 0xFFFFFF};
  spec.takesFocus = WindowSpec::TakesFocus::OnNextEvent;
  const Window target = client.createTopLevel(spec);
  client.showAndFocus(target);
  client.forget();
  std::string text;
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 60; ++cp) utf8::Append(text, cp);
  const std::string before = KeyboardMapDump(client.display());
  const Typed typed = TypeInto(client, *lib, target, text, 1, 60);
  EXPECT_EQ(typed.result, 1);
  EXPECT_EQ(typed.text, text);
  EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "");
}

TEST_F(KeysTest, ControlSendReachesTheNamedChild) {
  Window edits[2];
  for (int i = 0; i < 2; ++i) {
    edits[i] = client.createChild(w, {"", "Edit", {10, 10 + 60 * i, 200, 60 + 60 * i}, 0xDDDDDD});
    XMapWindow(client.display(), edits[i]);
  }
  XSync(client.display(), False);
  client.forget();
  ASSERT_EQ(lib->AU3_ControlSend("Keys tar", "", "Edit2", "ok{ENTER}", 0), 1);
  EXPECT_EQ(client.typedInto(edits[1], 3), "ok\n");
  EXPECT_EQ(lib->AU3_ControlSend("Keys target", "", "Edit3", "x", 0), 0);
}

}  // namespace
}  // namespace quenvale::x11test
