/*
 * Registers the three global hot keys with the backend and turns their activations into signals on
 * the manager's thread. The backend's handler reaches the manager only through the shared Link,
 * under its mutex, so detach can cut it off. held_ tracks which ids hold a grab now and
 * registered_ the outcome of the last registration. suspend and resume drop and retake the grabs
 * without touching registered_.
 */
#include "ui/HotKeyManager.h"

#include <QMetaObject>

namespace quenvale::ui {

bool IsReservedHotKey(config::ShortCut shortCut) noexcept {
  // Any of Shift, Ctrl or Alt makes even Esc or Space an allowed key.
  if ((shortCut & (config::sc::Shift | config::sc::Ctrl | config::sc::Alt)) != 0) return false;
  switch (shortCut & config::sc::KeyMask) {
    case platform::vk::Escape:
    case platform::vk::Enter:
    case platform::vk::Tab:
    case platform::vk::Space:
    case platform::vk::Backspace:
      return true;
    default:
      return false;
  }
}

HotKeyManager::HotKeyManager(platform::HotKeys& hotKeys, QObject* parent)
    : QObject(parent), hotKeys_(hotKeys), link_(std::make_shared<Link>()) {
  link_->manager = this;
  // The lambda owns a copy of the shared Link, so a late call from the backend finds a null
  // manager rather than a freed one.
  hotKeys_.setHandler([link = link_](int id) {
    std::lock_guard lock(link->mutex);
    if (link->manager) link->manager->activate(id);
  });
}

HotKeyManager::~HotKeyManager() { detach(); }

void HotKeyManager::detach() {
  {
    std::lock_guard lock(link_->mutex);
    if (!link_->manager) return;
    // Cleared under the lock: a handler already running holds it, so once this block ends no
    // activation reaches the manager.
    link_->manager = nullptr;
  }
  hotKeys_.setHandler(nullptr);
  unregisterHotKeys();
}

void HotKeyManager::setStopNow(std::function<void()> stopNow) { stopNow_ = std::move(stopNow); }

void HotKeyManager::registerHotKeys(const HotKeyArray& keys) {
  for (int id = 0; id < config::kHotKeyCount; ++id) {
    keys_[id] = keys[id];
    const platform::KeyCombo combo = config::ShortCutToHotKey(keys[id]);
    // Stop must work whatever a running script holds down.
    registered_[id] = combo.valid() && !IsReservedHotKey(keys[id]) &&
                      (id == config::kStopHotKey ? hotKeys_.registerHotKeyAnyModifiers(id, combo)
                                                 : hotKeys_.registerHotKey(id, combo));
    held_[id] = registered_[id];
    // Overwritten on every pass, so it ends with the outcome of the last id only.
    hotKeysRegistered_ = registered_[id];
  }
  emit registrationChanged();
}

void HotKeyManager::registerHotKeys(const config::Settings& s) { registerHotKeys(HotKeyArray{s.getPosHK, s.playHK, s.stopHK}); }

void HotKeyManager::unregisterHotKeys() {
  for (int id = 0; id < config::kHotKeyCount; ++id) {
    if (held_[id]) hotKeys_.unregisterHotKey(id);
    held_[id] = false;
    registered_[id] = false;
  }
  hotKeysRegistered_ = false;
  emit registrationChanged();
}

void HotKeyManager::suspend() {
  suspended_.store(true);
  for (int id = 0; id < config::kHotKeyCount; ++id) {
    if (held_[id]) hotKeys_.unregisterHotKey(id);
    held_[id] = false;
  }
}

void HotKeyManager::resume() {
  // exchange makes a resume without a prior suspend do nothing; an id already held means a
  // registration happened meanwhile.
  if (!suspended_.exchange(false)) return;
  bool held = false;
  for (bool h : held_) held = held || h;
  if (!held) registerHotKeys(keys_);
}

void HotKeyManager::reregisterHotKeys(const HotKeyArray& keys) {
  // Every key that holds a grab is let go, not only when the last one
  // succeeded: a stale grab would keep an old key alive.
  unregisterHotKeys();
  registerHotKeys(keys);
}

void HotKeyManager::activate(int id) {
  if (suspended_.load()) return;
  switch (id) {
    case config::kGetPosHotKey:
      // Queued, so the signal is emitted on the manager's thread rather than the backend's.
      QMetaObject::invokeMethod(this, [this] { emit captureRequested(); }, Qt::QueuedConnection);
      break;
    case config::kPlayHotKey:
      QMetaObject::invokeMethod(this, [this] { emit playRequested(); }, Qt::QueuedConnection);
      break;
    case config::kStopHotKey:
      // Runs on the calling thread before anything is queued, so runs stop even while the UI
      // thread is busy.
      if (stopNow_) stopNow_();
      QMetaObject::invokeMethod(this, [this] { emit stopRequested(); }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
}

}  // namespace quenvale::ui
