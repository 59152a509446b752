#include "platform/im/IBusEngine.h"

#include <systemd/sd-bus.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace quenvale::platform::im {
namespace {

constexpr const char* kFactoryPath = "/org/freedesktop/IBus/Factory";
constexpr const char* kEnginePath = "/org/freedesktop/IBus/Engine/Quenvale/";
constexpr const char* kEngineInterface = "org.freedesktop.IBus.Engine";

// IBus's modifier bits: with any of these held a key is a shortcut, not text.
constexpr std::uint32_t kControl = 1u << 2, kMod1 = 1u << 3, kMod4 = 1u << 6, kSuper = 1u << 26,
                        kHyper = 1u << 27, kMeta = 1u << 28;
constexpr std::uint32_t kRelease = 1u << 30;

// IBus objects travel as (type name, attachments, fields...).
int OpenSerialized(sd_bus_message* m, const char* type, const char* fields) {
  const std::string inner = std::string("sa{sv}") + fields;
  const std::string wrapped = "(" + inner + ")";
  int r = sd_bus_message_open_container(m, 'v', wrapped.c_str());
  if (r >= 0) r = sd_bus_message_open_container(m, 'r', inner.c_str());
  if (r >= 0) r = sd_bus_message_append(m, "s", type);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

int CloseSerialized(sd_bus_message* m) {
  int r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// An IBusText without attributes.
int AppendText(sd_bus_message* m, const std::string& text) {
  int r = OpenSerialized(m, "IBusText", "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", text.c_str());
  if (r >= 0) r = OpenSerialized(m, "IBusAttrList", "av");
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = CloseSerialized(m);
  if (r >= 0) r = CloseSerialized(m);
  return r;
}

int Filter(sd_bus_message* m, void* self, sd_bus_error*) { return static_cast<IBusEngine*>(self)->handle(m) ? 1 : 0; }

}  // namespace

std::string IBusEngine::TextOf(std::uint32_t keysym) {
  const std::uint32_t c = xkb_keysym_to_utf32(keysym);
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "";
  char utf8[8] = {};
  if (xkb_keysym_to_utf8(keysym, utf8, sizeof utf8) <= 0) return "";
  return utf8;
}

bool IBusEngine::xim() {
  std::lock_guard lock(mutex_);
  return xim_;
}

bool IBusEngine::named() {
  std::lock_guard lock(mutex_);
  return named_;
}

bool IBusEngine::start(const std::string& address) {
  stop();
  stopping_ = false;
  committed_.clear();
  {
    std::lock_guard lock(mutex_);
    xim_ = named_ = false;
  }
  int r = sd_bus_new(&bus_);
  if (r >= 0) r = sd_bus_set_address(bus_, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus_, 1'000'000);
  if (r >= 0) r = sd_bus_start(bus_);
  // Every message passes here first: whatever IBus asks of the engine is
  // answered by hand (sd-bus would answer unknown objects with an error).
  if (r >= 0) r = sd_bus_add_filter(bus_, nullptr, &Filter, this);
  if (r < 0 || !registerComponent()) {
    if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
    return false;
  }
  thread_ = std::thread([this] { serve(); });
  return true;
}

void IBusEngine::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
}

bool IBusEngine::registerComponent() {
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &m, "org.freedesktop.IBus", "/org/freedesktop/IBus",
                                         "org.freedesktop.IBus", "RegisterComponent");
  // IBusComponent: name, description, version, license, author, homepage,
  // exec, textdomain, observed paths, engines.
  if (r >= 0) r = OpenSerialized(m, "IBusComponent", "ssssssssavav");
  if (r >= 0) {
    r = sd_bus_message_append(m, "ssssssss", "org.quenvale.Direct", "Quenvale typing", "1", "", "Quenvale", "", "",
                              "");
  }
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
  // IBusEngineDesc: name, long name, description, language, license,
  // author, icon, layout, rank, hot keys, symbol, setup, layout variant,
  // layout option, version, textdomain, icon property key.
  if (r >= 0) r = OpenSerialized(m, "IBusEngineDesc", "ssssssssussssssss");
  if (r >= 0) {
    r = sd_bus_message_append(m, "ssssssssussssssss", kName, "Quenvale typing", "Text typed by Quenvale", "", "",
                              "Quenvale", "", "default", 0u, "", "", "", "", "", "1", "", "");
  }
  if (r >= 0) r = CloseSerialized(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = CloseSerialized(m);
  if (r >= 0) r = sd_bus_call(bus_, m, 0, nullptr, nullptr);
  sd_bus_message_unref(m);
  return r >= 0;
}

void IBusEngine::serve() {
  while (!stopping_) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return;  // IBus went away
    if (r == 0) sd_bus_wait(bus_, 20'000);
  }
  sd_bus_flush(bus_);
}

bool IBusEngine::handle(sd_bus_message* m) {
  std::uint8_t type = 0;
  sd_bus_message_get_type(m, &type);
  if (type != SD_BUS_MESSAGE_METHOD_CALL) return false;
  const char* path = sd_bus_message_get_path(m);
  if (path == nullptr) return false;
  const bool expectsReply = sd_bus_message_get_expect_reply(m) > 0;
  if (std::strcmp(path, kFactoryPath) == 0 && sd_bus_message_is_method_call(m, nullptr, "CreateEngine")) {
    const std::string engine = kEnginePath + std::to_string(++engines_);
    sd_bus_reply_method_return(m, "o", engine.c_str());
    return true;
  }
  if (std::strncmp(path, kEnginePath, std::strlen(kEnginePath)) != 0 && std::strcmp(path, kFactoryPath) != 0) {
    return false;
  }
  if (sd_bus_message_is_method_call(m, kEngineInterface, "ProcessKeyEvent")) {
    std::uint32_t keysym = 0, code = 0, state = 0;
    if (sd_bus_message_read(m, "uuu", &keysym, &code, &state) < 0) {
      sd_bus_reply_method_return(m, "b", 0);
      return true;
    }
    bool taken = false;
    if ((state & kRelease) != 0) {
      taken = committed_.erase(code) > 0;
    } else if ((state & (kControl | kMod1 | kMod4 | kSuper | kHyper | kMeta)) == 0 && !xim()) {
      const std::string text = TextOf(keysym);
      if (!text.empty()) {
        // The text before the answer: IBus hands the program both in this order.
        sd_bus_message* signal = nullptr;
        int r = sd_bus_message_new_signal(bus_, &signal, path, kEngineInterface, "CommitText");
        if (r >= 0) r = AppendText(signal, text);
        if (r >= 0) r = sd_bus_send(bus_, signal, nullptr);
        sd_bus_message_unref(signal);
        taken = r >= 0;
        if (taken) committed_.insert(code);
      }
    }
    sd_bus_reply_method_return(m, "b", taken ? 1 : 0);
    return true;
  }
  if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "GetAll")) {
    sd_bus_reply_method_return(m, "a{sv}", 0);
    return true;
  }
  // Asked whether focus changes should name the program: they should.
  if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
    const char* interface = nullptr;
    const char* property = nullptr;
    if (sd_bus_message_read(m, "ss", &interface, &property) >= 0 && property != nullptr &&
        std::strcmp(property, "FocusId") == 0) {
      sd_bus_reply_method_return(m, "v", "b", 1);
    } else {
      sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownProperty", "no such property");
    }
    return true;
  }
  if (sd_bus_message_is_method_call(m, kEngineInterface, "FocusInId")) {
    const char* context = nullptr;
    const char* client = nullptr;
    if (sd_bus_message_read(m, "ss", &context, &client) >= 0 && client != nullptr) {
      // IBus's XIM server hands text it is given to the program as
      // events the program puts back in front of its queue, so two in a
      // row can come out swapped: there the keys go on as they are.
      std::lock_guard lock(mutex_);
      xim_ = std::strcmp(client, "xim") == 0;
      named_ = true;
    }
    if (expectsReply) sd_bus_reply_method_return(m, "");
    return true;
  }
  // Focus, capabilities, cursor, surrounding text, enable and the rest: nothing to do.
  if (expectsReply) sd_bus_reply_method_return(m, "");
  return true;
}

}  // namespace quenvale::platform::im
