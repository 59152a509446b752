#include "platform/im/Bus.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

namespace quenvale::platform::im {
namespace {

constexpr std::uint64_t kCallTimeoutUsec = 1'000'000;

std::string Message(const sd_bus_error& error, int result) {
  if (error.message != nullptr) return error.message;
  if (error.name != nullptr) return error.name;
  return std::strerror(-result);
}

}  // namespace

Bus::~Bus() { close(); }

void Bus::close() {
  if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
  address_.clear();
}

bool Bus::connect(const std::string& address) {
  if (bus_ != nullptr && address == address_ && sd_bus_is_open(bus_) > 0) return true;
  close();
  sd_bus* bus = nullptr;
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_user(&bus);
  } else {
    r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
  }
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
  if (r < 0) {
    sd_bus_unref(bus);
    return false;
  }
  bus_ = bus;
  address_ = address;
  return true;
}

Bus::Reply Bus::call(const char* destination, const char* path, const char* interface, const char* member,
                     const char* argument, char answer) {
  Reply out;
  if (bus_ == nullptr) {
    out.text = "not connected";
    return out;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  sd_bus_message* message = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &message, destination, path, interface, member);
  // Asking must never start a method that is not running (the session bus
  // would start fcitx5 for a call to it, and fcitx5 takes IBus's place).
  if (r >= 0) r = sd_bus_message_set_auto_start(message, 0);
  if (r >= 0 && argument != nullptr) r = sd_bus_message_append(message, "s", argument);
  if (r >= 0) r = sd_bus_call(bus_, message, 0, &error, &reply);
  sd_bus_message_unref(message);
  if (r >= 0 && answer == 's') {
    const char* text = nullptr;
    r = sd_bus_message_read(reply, "s", &text);
    if (r >= 0 && text != nullptr) out.text = text;
  } else if (r >= 0 && answer == 'i') {
    r = sd_bus_message_read(reply, "i", &out.number);
  }
  out.ok = r >= 0;
  if (!out.ok) out.text = Message(error, r);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return out;
}

Bus::Reply Bus::ibusEngineProperty(const char* destination, const char* path, const char* interface,
                                   const char* property) {
  Reply out;
  if (bus_ == nullptr) {
    out.text = "not connected";
    return out;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_get_property(bus_, destination, path, interface, property, &error, &reply, "v");
  // The value is a variant holding the serialized object: (s a{sv} s ...),
  // its type name, attachments, then the engine's name.
  char type = 0;
  const char* contents = nullptr;
  if (r >= 0) r = sd_bus_message_peek_type(reply, &type, &contents);
  if (r >= 0 && (type != 'v' || contents == nullptr)) r = -EBADMSG;
  if (r >= 0) r = sd_bus_message_enter_container(reply, 'v', contents);
  if (r >= 0) r = sd_bus_message_peek_type(reply, &type, &contents);
  if (r >= 0 && (type != 'r' || contents == nullptr || std::strncmp(contents, "sa{sv}s", 7) != 0)) r = -EBADMSG;
  if (r >= 0) r = sd_bus_message_enter_container(reply, 'r', contents);
  if (r >= 0) r = sd_bus_message_skip(reply, "sa{sv}");
  const char* name = nullptr;
  if (r >= 0) r = sd_bus_message_read(reply, "s", &name);
  out.ok = r >= 0;
  if (out.ok) {
    out.text = name != nullptr ? name : "";
  } else {
    out.text = Message(error, r);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return out;
}

KeyWatch::~KeyWatch() { stop(); }

void KeyWatch::stop() {
  if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
  control_ = nullptr;
  open_.clear();
  releases_.clear();
  drained_.clear();
  seen_ = 0;
  unused_ = false;
  expected_.reset();
}

namespace {

// A connection to `address` (empty: the session bus), not started yet.
sd_bus* NewConnection(const std::string& address) {
  std::string where = address;
  if (where.empty()) {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (session != nullptr && *session != 0) {
      where = session;
    } else if (runtime != nullptr && *runtime != 0) {
      where = std::string("unix:path=") + runtime + "/bus";
    } else {
      return nullptr;
    }
  }
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, where.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

}  // namespace

bool KeyWatch::monitor(const std::string& address, const std::vector<std::string>& rules) {
  sd_bus* bus = NewConnection(address);
  if (bus == nullptr) return false;
  // A monitor never answers what it sees.
  int r = sd_bus_set_monitor(bus, 1);
  if (r >= 0) r = sd_bus_start(bus);
  sd_bus_message* call = nullptr;
  if (r >= 0) {
    r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
  }
  if (r >= 0) r = sd_bus_message_open_container(call, 'a', "s");
  for (const auto& rule : rules) {
    if (r >= 0) r = sd_bus_message_append(call, "s", rule.c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(call);
  if (r >= 0) r = sd_bus_message_append(call, "u", 0u);
  if (r >= 0) r = sd_bus_call(bus, call, kCallTimeoutUsec, nullptr, nullptr);
  sd_bus_message_unref(call);
  if (r < 0) {
    sd_bus_flush_close_unref(bus);
    return false;
  }
  bus_ = bus;
  return true;
}

bool KeyWatch::addMatches(const std::string& address, const std::vector<std::string>& rules, bool eavesdrop) {
  sd_bus* bus = NewConnection(address);
  if (bus == nullptr) return false;
  int r = sd_bus_start(bus);
  // Asked for by hand: sd-bus's own match rules know no eavesdropping.
  for (const auto& rule : rules) {
    const std::string text = (eavesdrop ? "eavesdrop='true'," : "") + rule;
    if (r >= 0) {
      r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "AddMatch", nullptr, nullptr, "s", text.c_str());
    }
  }
  if (r < 0) {
    sd_bus_flush_close_unref(bus);
    return false;
  }
  bus_ = bus;
  return true;
}

bool KeyWatch::start(const std::string& address, const std::string& method, Bus* control) {
  stop();
  const std::string calls = std::string("type='method_call',interface='") + format_.interface + "',member=";
  const std::string from = method.empty() ? "" : ",sender='" + method + "'";
  const std::vector<std::string> rules = {
      calls + "'ProcessKeyEvent'",
      calls + "'ProcessKeyEventBatch'",
      "type='method_return'" + from,
      "type='error'" + from,
      // A program that goes away gets no more answers to wait for.
      "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged'",
  };
  if (method.empty()) return addMatches(address, rules, false);
  if (monitor(address, rules)) {
    control_ = control;
  } else if (!addMatches(address, rules, true)) {
    return false;
  }
  return true;
}

void KeyWatch::take(sd_bus_message* m) {
  std::uint8_t type = 0;
  sd_bus_message_get_type(m, &type);
  if (type == SD_BUS_MESSAGE_METHOD_RETURN || type == SD_BUS_MESSAGE_METHOD_ERROR) {
    std::uint64_t cookie = 0;
    if (sd_bus_message_get_reply_cookie(m, &cookie) < 0) return;
    const char* to = sd_bus_message_get_destination(m);
    const std::string destination = to != nullptr ? to : "";
    if (std::erase_if(open_, [&](const Call& c) { return c.cookie == cookie && c.sender == destination; }) > 0) {
      ++answered_;
    }
    return;
  }
  if (sd_bus_message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged")) {
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || name == nullptr || after == nullptr ||
        *after != 0) {
      return;
    }
    const std::string gone = name;
    if (std::erase_if(open_, [&](const Call& c) { return c.sender == gone; }) > 0) ++answered_;
    return;
  }
  if (!sd_bus_message_is_method_call(m, format_.interface, "ProcessKeyEvent") &&
      !sd_bus_message_is_method_call(m, format_.interface, "ProcessKeyEventBatch")) {
    return;
  }
  Call call;
  const char* from = sd_bus_message_get_sender(m);
  call.sender = from != nullptr ? from : "";
  sd_bus_message_get_cookie(m, &call.cookie);
  // Every argument is a 32-bit number or a boolean, both read as 32 bits.
  const std::string signature = format_.signature;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    std::uint32_t value = 0;
    if (sd_bus_message_read_basic(m, signature[i], &value) < 0) return;
    if (static_cast<int>(i) == format_.codeIndex) call.code = value;
    if (static_cast<int>(i) == format_.releaseIndex) {
      call.release = format_.releaseBit == 0 ? value != 0 : (value & format_.releaseBit) != 0;
    }
  }
  ++seen_;
  if (call.release) ++releases_[call.code];
  open_.push_back(std::move(call));
}

bool KeyWatch::pump() {
  bool any = false;
  for (;;) {
    // Taken here, whatever it is: a copy of a call to someone else must
    // never be answered (sd-bus answers a call nobody took with an error,
    // which IBus's bus hands the caller, whose key is then lost: Qt drops it).
    sd_bus_message* m = nullptr;
    const int r = sd_bus_process(bus_, &m);
    if (m != nullptr) {
      take(m);
      sd_bus_message_unref(m);
    }
    if (r <= 0) return any;
    any = true;
  }
}

bool KeyWatch::wait(std::chrono::milliseconds limit) {
  if (pump()) return true;
  sd_bus_wait(bus_, static_cast<std::uint64_t>(limit.count()) * 1000);
  return pump();
}

void KeyWatch::roundTrip() {
  pump();
  // What the bus had in hand before the answer to a call of ours is
  // delivered before it (a monitor may not call: the caller's connection).
  if (control_ != nullptr) {
    control_->hasOwner("org.freedesktop.DBus");
  } else {
    sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                       nullptr, nullptr, "s", "org.freedesktop.DBus");
  }
  pump();
}

Bus::Reply Bus::pathProperty(const char* destination, const char* path, const char* interface, const char* property) {
  Reply out;
  if (bus_ == nullptr) return out;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_get_property(bus_, destination, path, interface, property, &error, &reply, "o");
  const char* value = nullptr;
  if (r >= 0) r = sd_bus_message_read(reply, "o", &value);
  out.ok = r >= 0;
  out.text = out.ok ? (value != nullptr ? value : "") : Message(error, r);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return out;
}

Bus::Reply Bus::owner(const char* name) {
  Reply out;
  if (bus_ == nullptr) return out;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetNameOwner", &error, &reply, "s", name);
  const char* value = nullptr;
  if (r >= 0) r = sd_bus_message_read(reply, "s", &value);
  out.ok = r >= 0;
  out.text = out.ok ? (value != nullptr ? value : "") : Message(error, r);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return out;
}

bool Bus::hasOwner(const char* name) {
  if (bus_ == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", &error, &reply, "s", name);
  int has = 0;
  if (r >= 0) r = sd_bus_message_read(reply, "b", &has);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  if (r < 0) close();  // the bus went away: connect afresh next time
  return r >= 0 && has != 0;
}

}  // namespace quenvale::platform::im
