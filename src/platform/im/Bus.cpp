#include "platform/im/Bus.h"

#include <systemd/sd-bus.h>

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

struct KeyWatchHandler {
  static int OnMessage(sd_bus_message* m, void* self, sd_bus_error*) {
    static_cast<KeyWatch*>(self)->take(m);
    return 0;
  }
};

void KeyWatch::stop() {
  for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
  slots_.clear();
  bus_.close();
  open_.clear();
  releases_.clear();
  drained_.clear();
  seen_ = 0;
  unused_ = false;
  expected_.reset();
}

bool KeyWatch::start(const std::string& address, bool eavesdrop) {
  stop();
  if (!bus_.connect(address)) return false;
  const std::string prefix = eavesdrop ? "eavesdrop='true'," : "";
  const std::string rules[] = {
      prefix + "type='method_call',interface='" + format_.interface + "',member='ProcessKeyEvent'",
      prefix + "type='method_return'",
  };
  for (const auto& rule : rules) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match(bus_.get(), &slot, rule.c_str(), &KeyWatchHandler::OnMessage, this) < 0) {
      stop();
      return false;
    }
    slots_.push_back(slot);
  }
  return true;
}


void KeyWatch::take(sd_bus_message* m) {
  std::uint8_t type = 0;
  sd_bus_message_get_type(m, &type);
  if (type == SD_BUS_MESSAGE_METHOD_RETURN) {
    std::uint64_t cookie = 0;
    if (sd_bus_message_get_reply_cookie(m, &cookie) < 0) return;
    const char* to = sd_bus_message_get_destination(m);
    const std::string destination = to != nullptr ? to : "";
    std::erase_if(open_, [&](const Call& c) { return c.cookie == cookie && c.sender == destination; });
    return;
  }
  if (!sd_bus_message_is_method_call(m, format_.interface, "ProcessKeyEvent")) return;
  Call call;
  const char* from = sd_bus_message_get_sender(m);
  call.sender = from != nullptr ? from : "";
  sd_bus_message_get_cookie(m, &call.cookie);
  // Every argument is a 32-bit number or a boolean, both read as 32 bits.
  const std::string signature = format_.signature;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    std::uint32_t value = 0;
    const char t[2] = {signature[i], 0};
    if (sd_bus_message_read_basic(m, t[0], &value) < 0) return;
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
    const int r = sd_bus_process(bus_.get(), nullptr);
    if (r <= 0) return any;
    any = true;
  }
}

bool KeyWatch::wait(std::chrono::milliseconds limit) {
  if (pump()) return true;
  sd_bus_wait(bus_.get(), static_cast<std::uint64_t>(limit.count()) * 1000);
  return pump();
}

void KeyWatch::roundTrip() {
  pump();
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  sd_bus_call_method(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetNameOwner", &error, &reply, "s", "org.freedesktop.DBus");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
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
