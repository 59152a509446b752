#include "platform/wayland/ScreenCast.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "platform/wayland/MutterSession.h"

namespace quenvale::platform::wayland {
namespace {

using std::chrono::milliseconds;

// How long a read waits for mutter's frame, and for the node's name.
constexpr milliseconds kFrameLimit{3000};
constexpr milliseconds kNodeLimit{3000};
constexpr milliseconds kStopCheck{2};

std::int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The pod builder's macros are C: compound literals and old casts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wconversion"

// The formats taken: 32-bit BGR with or without alpha, any size, no
// modifier (so mutter offers shared memory, not DMA-BUF).
const spa_pod* FormatParam(spa_pod_builder* b) {
  spa_rectangle size{1280, 800}, minSize{1, 1}, maxSize{16384, 16384};
  spa_fraction rate{0, 1}, minRate{0, 1}, maxRate{1000, 1};
  return static_cast<const spa_pod*>(spa_pod_builder_add_object(
      b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize), SPA_FORMAT_VIDEO_framerate,
      SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
}

// Buffers in shared memory (a memfd), and the header that carries when
// mutter recorded the frame.
void BufferParams(spa_pod_builder* b, const spa_pod* params[2]) {
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  params[1] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                 SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
}

#pragma GCC diagnostic pop

void InitPipeWire() {
  static const bool done = [] {
    pw_init(nullptr, nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

struct ScreenCast::State {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook coreListener{};
  spa_hook streamListener{};

  // Under the loop's lock.
  spa_video_info_raw format{};
  pw_buffer* held = nullptr;  // the newest frame, kept from mutter until a newer one comes
  std::int64_t heldAt = 0;    // when mutter recorded it (CLOCK_MONOTONIC ns)
  std::string broken;         // why no frame will come
  pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
  bool active = false;

  void process() {
    pw_buffer* newest = nullptr;
    while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
      const spa_data& d = b->buffer->datas[0];
      const bool whole = d.data != nullptr && d.chunk->size > 0 && !(d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
      if (!whole) {
        pw_stream_queue_buffer(stream, b);
        continue;
      }
      if (newest != nullptr) pw_stream_queue_buffer(stream, newest);
      newest = b;
    }
    if (newest == nullptr) return;
    if (held != nullptr) pw_stream_queue_buffer(stream, held);
    held = newest;
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(held->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    heldAt = header != nullptr && header->pts > 0 ? header->pts : MonotonicNs();
    pw_thread_loop_signal(loop, false);
  }

  // Makes mutter record a frame: a stream that starts gets one at once.
  void request() {
    if (active) pw_stream_set_active(stream, false);
    pw_stream_set_active(stream, true);
    active = true;
  }

  // Between reads mutter records nothing for us: the frame kept goes back.
  void idle() {
    if (held != nullptr) pw_stream_queue_buffer(stream, held);
    held = nullptr;
    heldAt = 0;
    if (active) pw_stream_set_active(stream, false);
    active = false;
  }

  // `part` of `monitor` from the frame kept, scaled from its pixels.
  Image copy(Rect monitor, Rect part) const {
    Image out;
    out.width = std::max(0, part.width());
    out.height = std::max(0, part.height());
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, ImagePixel(0, 0, 0));
    const spa_data& d = held->buffer->datas[0];
    const auto* bytes = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
    const std::int64_t w = format.size.width, h = format.size.height;
    const std::int64_t stride = d.chunk->stride > 0 ? d.chunk->stride : w * 4;
    const std::int64_t size = d.chunk->size;
    if (monitor.width() <= 0 || monitor.height() <= 0) return out;
    for (int y = 0; y < out.height; ++y) {
      const std::int64_t fy = (static_cast<std::int64_t>(part.top + y - monitor.top) * h) / monitor.height();
      if (fy < 0 || fy >= h || fy * stride + w * 4 > size) continue;
      const std::uint8_t* row = bytes + fy * stride;
      for (int x = 0; x < out.width; ++x) {
        const std::int64_t fx = (static_cast<std::int64_t>(part.left + x - monitor.left) * w) / monitor.width();
        if (fx < 0 || fx >= w) continue;
        // BGRx and BGRA: blue first in memory; alpha is not a colour.
        const std::uint8_t* p = row + fx * 4;
        out.pixels[static_cast<std::size_t>(y) * out.width + x] = ImagePixel(p[2], p[1], p[0]);
      }
    }
    return out;
  }

  void close() {
    if (loop != nullptr) pw_thread_loop_stop(loop);
    if (stream != nullptr) pw_stream_destroy(stream);
    if (core != nullptr) pw_core_disconnect(core);
    if (context != nullptr) pw_context_destroy(context);
    if (loop != nullptr) pw_thread_loop_destroy(loop);
    stream = nullptr;
    core = nullptr;
    context = nullptr;
    loop = nullptr;
  }
};

namespace {

using State = ScreenCast::State;

const pw_core_events kCoreEvents = [] {
  pw_core_events e{};
  e.version = PW_VERSION_CORE_EVENTS;
  e.error = [](void* data, std::uint32_t id, int, int res, const char* message) {
    auto& st = *static_cast<State*>(data);
    if (id != PW_ID_CORE) return;
    st.broken = std::string("PipeWire went away (") + (message != nullptr ? message : spa_strerror(res)) + ")";
    pw_thread_loop_signal(st.loop, false);
  };
  return e;
}();

const pw_stream_events kStreamEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto& st = *static_cast<State*>(data);
    st.state = state;
    if (state == PW_STREAM_STATE_ERROR) {
      st.broken = std::string("its PipeWire stream failed (") + (error != nullptr ? error : "no reason given") + ")";
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
      st.broken = "its PipeWire stream was disconnected (mutter ended the screen cast)";
    }
    pw_thread_loop_signal(st.loop, false);
  };
  e.param_changed = [](void* data, std::uint32_t id, const spa_pod* param) {
    auto& st = *static_cast<State*>(data);
    if (id != SPA_PARAM_Format || param == nullptr) return;
    spa_video_info_raw f{};
    if (spa_format_video_raw_parse(param, &f) < 0) return;
    st.format = f;
    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[2];
    BufferParams(&b, params);
    pw_stream_update_params(st.stream, params, 2);
  };
  e.remove_buffer = [](void* data, pw_buffer* buffer) {
    auto& st = *static_cast<State*>(data);
    if (st.held == buffer) {
      st.held = nullptr;
      st.heldAt = 0;
    }
  };
  e.process = [](void* data) { static_cast<State*>(data)->process(); };
  return e;
}();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
void AddCoreListener(pw_core* core, spa_hook* hook, State* s) { pw_core_add_listener(core, hook, &kCoreEvents, s); }
#pragma GCC diagnostic pop

}  // namespace

ScreenCast::ScreenCast(std::uint32_t node) : s_(std::make_unique<State>()) {
  InitPipeWire();
  State& s = *s_;
  s.loop = pw_thread_loop_new("quenvale-screen", nullptr);
  if (s.loop != nullptr) s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
  if (s.context == nullptr || pw_thread_loop_start(s.loop) != 0) {
    s.close();
    throw Error("GNOME: cannot read the screen: cannot start PipeWire's thread");
  }
  pw_thread_loop_lock(s.loop);
  s.core = pw_context_connect(s.context, nullptr, 0);
  if (s.core == nullptr) {
    const std::string why = std::strerror(errno);
    pw_thread_loop_unlock(s.loop);
    s.close();
    throw Error("GNOME: cannot read the screen: PipeWire does not answer (" + why +
                "); the screen-cast stream needs PipeWire running in the session");
  }
  AddCoreListener(s.core, &s.coreListener, &s);
  s.stream = pw_stream_new(s.core, "quenvale-screen",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  int r = -ENOMEM;
  if (s.stream != nullptr) {
    pw_stream_add_listener(s.stream, &s.streamListener, &kStreamEvents, &s);
    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[1] = {FormatParam(&b)};
    // Inactive until a read: mutter records nothing for us until then.
    r = pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                       PW_STREAM_FLAG_INACTIVE),
                          params, 1);
  }
  pw_thread_loop_unlock(s.loop);
  if (r < 0) {
    s.close();
    throw Error("GNOME: cannot read the screen: cannot connect to its PipeWire stream (node " + std::to_string(node) +
                "): " + spa_strerror(r));
  }
}

ScreenCast::~ScreenCast() { s_->close(); }

std::optional<Image> ScreenCast::read(Rect monitor, Rect part, std::chrono::milliseconds limit, StopSignal* stop) {
  State& s = *s_;
  const std::int64_t asked = MonotonicNs();
  pw_thread_loop_lock(s.loop);
  struct Unlock {
    pw_thread_loop* loop;
    ~Unlock() { pw_thread_loop_unlock(loop); }
  } unlock{s.loop};
  timespec deadline{};
  pw_thread_loop_get_time(s.loop, &deadline, std::chrono::nanoseconds(limit).count());
  // mutter records a frame when it paints, and paints at once when a
  // stream starts: a still screen gives one that way.
  if (s.heldAt < asked && s.broken.empty()) s.request();
  const auto end = std::chrono::steady_clock::now() + limit;
  while (s.heldAt < asked && s.broken.empty()) {
    if (stop != nullptr && stop->requested()) {
      s.idle();
      return std::nullopt;
    }
    // A run's stop is looked at every few milliseconds.
    timespec until = deadline;
    if (stop != nullptr) pw_thread_loop_get_time(s.loop, &until, std::chrono::nanoseconds(kStopCheck).count());
    if (pw_thread_loop_timed_wait_full(s.loop, &until) != 0 && std::chrono::steady_clock::now() >= end) break;
  }
  if (s.heldAt < asked) {
    s.idle();
    std::string why = s.broken;
    if (why.empty()) {
      why = "mutter sent no new frame of the screen within " + std::to_string(limit.count()) + " ms";
      if (s.state != PW_STREAM_STATE_STREAMING) {
        why += std::string(" (its PipeWire stream is ") + pw_stream_state_as_string(s.state) + ")";
      }
    }
    throw Error("GNOME: cannot read the screen: " + why);
  }
  Image out = s.copy(monitor, part);
  s.idle();
  return out;
}

std::vector<GnomeScreen::Monitor>& GnomeScreen::monitors() {
  if (opened_) return monitors_;
  auto why = [](std::string reason) {
    if (reason.starts_with("GNOME: ")) reason.erase(0, 7);
    return Error("GNOME: cannot read the screen: " + reason);
  };
  if (!session_.streamsUnavailable().empty()) throw why(session_.streamsUnavailable());
  const auto screens = session_.screenNodes(kNodeLimit);
  if (screens.empty()) throw why("mutter named no PipeWire node for its screen-cast stream");
  std::vector<Monitor> out;
  for (const auto& screen : screens) out.push_back({screen.rect, std::make_unique<ScreenCast>(screen.node)});
  monitors_ = std::move(out);
  opened_ = true;
  return monitors_;
}

Colour GnomeScreen::pixel(Point p, StopSignal* stop) {
  std::lock_guard lock(mutex_);
  for (auto& m : monitors()) {
    if (!m.rect.contains(p)) continue;
    const auto image = m.cast->read(m.rect, {p.x, p.y, p.x + 1, p.y + 1}, kFrameLimit, stop);
    return image ? ColourOfPixel(image->at(0, 0)) : kInvalidColour;
  }
  return kInvalidColour;
}

std::optional<Image> GnomeScreen::grab(Rect screen, StopSignal* stop) {
  if (screen.width() <= 0 || screen.height() <= 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  Image out;
  out.width = screen.width();
  out.height = screen.height();
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, ImagePixel(0, 0, 0));
  bool any = false;
  for (auto& m : monitors()) {
    const Rect part{std::max(screen.left, m.rect.left), std::max(screen.top, m.rect.top),
                    std::min(screen.right, m.rect.right), std::min(screen.bottom, m.rect.bottom)};
    if (part.width() <= 0 || part.height() <= 0) continue;
    const auto read = m.cast->read(m.rect, part, kFrameLimit, stop);
    if (!read) return std::nullopt;
    const Image& image = *read;
    any = true;
    for (int y = 0; y < part.height(); ++y) {
      std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width, part.width(),
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(part.top - screen.top + y) * out.width +
                      (part.left - screen.left));
    }
  }
  if (!any) return std::nullopt;
  return out;
}

}  // namespace quenvale::platform::wayland
