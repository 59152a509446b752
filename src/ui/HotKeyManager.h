#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "config/Settings.h"
#include "platform/GlobalInput.h"

namespace quenvale::ui {

// The three global hot keys: capture once (id 0), Play (1), Stop (2).
// Activations arrive on the backend's thread. Stop acts there at once through
// the stop-now function, then reaches the UI thread like the other two.
using HotKeyArray = std::array<config::ShortCut, config::kHotKeyCount>;

// A key every program needs (Esc, Enter, Tab, Space, Backspace without a
// modifier): never taken as a global hot key.
bool IsReservedHotKey(config::ShortCut shortCut) noexcept;

class HotKeyManager final : public QObject {
  Q_OBJECT
 public:
  explicit HotKeyManager(platform::HotKeys& hotKeys, QObject* parent = nullptr);
  ~HotKeyManager() override;

  // Called on the backend's thread when the stop key is pressed; must be
  // safe from any thread (it requests the stop of every run).
  void setStopNow(std::function<void()> stopNow);

  // Registers ids 0, 1 and 2 in that order. HotKeysRegistered ends with the
  // outcome of id 2; registered(id) keeps each one's. A reserved key fails.
  void registerHotKeys(const HotKeyArray& keys);
  void registerHotKeys(const config::Settings& settings);
  void unregisterHotKeys();
  // "Lưu lại": unregister when the last registration succeeded, register anew.
  void reregisterHotKeys(const HotKeyArray& keys);

  bool HotKeysRegistered() const noexcept { return hotKeysRegistered_; }
  bool registered(int id) const noexcept { return id >= 0 && id < config::kHotKeyCount && registered_[id]; }
  config::ShortCut hotKey(int id) const noexcept { return keys_[id]; }

  // While suspended (the settings dialog is open) the keys are let go, so
  // that they reach the dialog's boxes, and nothing they do happens.
  // registered() keeps the outcome of the last registration.
  void suspend();
  // Takes the keys again unless a registration meanwhile already did.
  void resume();
  bool suspended() const noexcept { return suspended_.load(); }

  // Runs an activation as if it came from the backend (any thread); nothing
  // happens while suspended.
  void activate(int id);
  // No activation is delivered after this returns; the keys are let go.
  void detach();

 signals:
  // A registration or unregistration ended (registered() may have changed).
  void registrationChanged();
  void captureRequested();
  void playRequested();
  void stopRequested();

 private:
  // The backend may still be inside a handler after setHandler(nullptr):
  // the handler reaches the manager only through this, under its lock.
  struct Link {
    std::mutex mutex;
    HotKeyManager* manager = nullptr;
  };

  platform::HotKeys& hotKeys_;
  std::shared_ptr<Link> link_;
  std::function<void()> stopNow_;
  HotKeyArray keys_{};
  std::array<bool, config::kHotKeyCount> registered_{};
  // Which ids hold their key with the backend now.
  std::array<bool, config::kHotKeyCount> held_{};
  bool hotKeysRegistered_ = false;
  std::atomic<bool> suspended_{false};
};

}  // namespace quenvale::ui
