// Quenvale's helper in GNOME Shell: what GNOME gives only to the Shell and
// its extensions (other programs' windows, global hot keys), offered to
// Quenvale as a small D-Bus service on the session bus.
//
// Who may call: the session bus is the user's own, so any caller is a
// program of the same user, which could equally drive the keyboard through
// GNOME's remote-desktop service. The service only lists, activates,
// closes, moves and minimises windows and grabs key combinations; it
// evaluates nothing it is sent.
'use strict';

const { Gio, GLib, IBus, Meta, Shell } = imports.gi;
const Main = imports.ui.main;

const BUS_NAME = 'io.github.quenvale.Quenvale.Shell';
const OBJECT_PATH = '/io/github/quenvale/Quenvale/Shell';
const INTERFACE = 'io.github.quenvale.Quenvale.Shell';
const INTERFACE_XML = `
<node>
  <interface name="${INTERFACE}">
    <!-- Top-level windows, topmost first: id, title, class (the Wayland
         app id or the X11 WM_CLASS), process id, frame and client
         rectangles (x, y, width, height), focused, minimised. -->
    <method name="ListWindows">
      <arg name="windows" type="a(tssu(iiii)(iiii)bb)" direction="out"/>
    </method>
    <method name="Activate">
      <arg name="id" type="t" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="Close">
      <arg name="id" type="t" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- A width or height below 1 keeps the window's size. -->
    <method name="MoveResize">
      <arg name="id" type="t" direction="in"/>
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
      <arg name="width" type="i" direction="in"/>
      <arg name="height" type="i" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- Answers once the keys the Shell has taken so far have passed its
         input method (IBus answers each one later), or after a second. -->
    <method name="Flush"/>
    <!-- Puts text into the focused field as the user's input method would
         commit it, once the keys taken so far have passed the method; false
         (nothing put) when no field of a program that takes text from an
         input method has the focus. -->
    <method name="CommitText">
      <arg name="text" type="s" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- "minimize", "unminimize", "maximize", "restore" (neither). -->
    <method name="SetState">
      <arg name="id" type="t" direction="in"/>
      <arg name="state" type="s" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- An accelerator as GTK writes it ("<Shift><Control>F6"); 0 when it
         cannot be had. Grabs of a caller are let go when it leaves the bus. -->
    <method name="GrabAccelerator">
      <arg name="accelerator" type="s" direction="in"/>
      <arg name="action" type="u" direction="out"/>
    </method>
    <method name="UngrabAccelerator">
      <arg name="action" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- Sent only to the caller that grabbed the accelerator. -->
    <signal name="Accelerator">
      <arg name="action" type="u"/>
    </signal>
  </interface>
</node>`;

// Keys the Shell has given IBus and IBus has not answered yet.
let keysHeld = 0;
const KEYS_LIMIT = 1000;
// Longer than a frame of the Shell (60 Hz).
const FRAME_MS = 20;
let originalProcessKey = null;

function countHeldKeys() {
    originalProcessKey = IBus.InputContext.prototype.process_key_event_async;
    IBus.InputContext.prototype.process_key_event_async = function (...args) {
        const done = args.findIndex(a => typeof a === 'function');
        if (done < 0)
            return originalProcessKey.apply(this, args);
        const callback = args[done];
        keysHeld++;
        args[done] = (...answer) => {
            keysHeld = Math.max(keysHeld - 1, 0);
            return callback(...answer);
        };
        return originalProcessKey.apply(this, args);
    };
}

function stopCountingHeldKeys() {
    IBus.InputContext.prototype.process_key_event_async = originalProcessKey;
    keysHeld = 0;
}

function rectangle(r) {
    return [r.x, r.y, r.width, r.height];
}

class Service {
    constructor() {
        this._impl = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._grabs = new Map();     // action -> unique bus name of the caller
        this._watches = new Map();   // unique bus name -> watch id
    }

    start() {
        this._impl.export(Gio.DBus.session, OBJECT_PATH);
        this._activated = global.display.connect('accelerator-activated',
            (display, action) => this._onAccelerator(action));
        // Callers find the name once the Shell has started: its start-up
        // animation still moves the focus.
        const own = () => {
            this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
                Gio.BusNameOwnerFlags.NONE, null, null);
        };
        if (Main.layoutManager._startingUp) {
            this._startup = Main.layoutManager.connect('startup-complete', () => {
                Main.layoutManager.disconnect(this._startup);
                this._startup = 0;
                own();
            });
        } else {
            own();
        }
    }

    stop() {
        if (this._startup)
            Main.layoutManager.disconnect(this._startup);
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        global.display.disconnect(this._activated);
        for (const action of [...this._grabs.keys()])
            this._ungrab(action);
        this._impl.unexport();
    }

    // Normal windows and dialogs of every workspace, topmost first; one not
    // placed yet (no size) is not there yet.
    _windows() {
        const windows = global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null)
            .filter(w => w.get_frame_rect().width > 0);
        return global.display.sort_windows_by_stacking(windows).reverse();
    }

    _window(id) {
        return this._windows().find(w => w.get_id() === id) ?? null;
    }

    ListWindows() {
        const focus = global.display.get_focus_window();
        return this._windows().map(w => {
            const frame = w.get_frame_rect();
            return [w.get_id(), w.get_title() ?? '', w.get_wm_class() ?? '', Math.max(w.get_pid(), 0),
                rectangle(frame), rectangle(w.frame_rect_to_client_rect(frame)), w === focus, w.minimized];
        });
    }

    // Keys sent just before are still on their way while IBus holds them
    // (the Shell passes each key through it and on to the window that has
    // the focus when IBus answers): the focus moves once it has answered.
    // The overview (shown at log-in) takes the keys while it shows, and
    // gives the focus back as it goes: it goes first.
    ActivateAsync([id], invocation) {
        const activate = () => {
            const w = this._window(id);
            if (w)
                Main.activateWindow(w, global.get_current_time());
            invocation.return_value(new GLib.Variant('(b)', [w !== null]));
        };
        this._keysAnswered(() => {
            if (!Main.overview.visible) {
                activate();
                return;
            }
            const hidden = Main.overview.connect('hidden', () => {
                Main.overview.disconnect(hidden);
                activate();
            });
            Main.overview.hide();
        });
    }

    FlushAsync(params, invocation) {
        this._keysAnswered(() => invocation.return_value(null));
    }

    // Exact whatever the keyboard map and the user's input method (the
    // method never sees the text, so Telex composes none of it), with no
    // clipboard.
    CommitTextAsync([text], invocation) {
        this._keysAnswered(() => {
            const done = Main.inputMethod.currentFocus !== null;
            if (done)
                Main.inputMethod.commit(text);
            invocation.return_value(new GLib.Variant('(b)', [done]));
        });
    }

    // Calls `then` once the keys queued now have passed the input method,
    // or after KEYS_LIMIT ms. The Shell takes the keys it was given at its
    // next frame (that is when IBus gets them): the count is read after
    // FRAME_MS. A key IBus lets through is queued again when it answers:
    // the low priority lets it reach the window first.
    _keysAnswered(then) {
        const deadline = GLib.get_monotonic_time() + KEYS_LIMIT * 1000;
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, FRAME_MS, () => {
            if (keysHeld > 0 && GLib.get_monotonic_time() < deadline)
                return GLib.SOURCE_CONTINUE;
            GLib.idle_add(GLib.PRIORITY_LOW, () => {
                then();
                return GLib.SOURCE_REMOVE;
            });
            return GLib.SOURCE_REMOVE;
        });
    }

    Close(id) {
        const w = this._window(id);
        if (!w)
            return false;
        w.delete(global.get_current_time());
        return true;
    }

    MoveResize(id, x, y, width, height) {
        const w = this._window(id);
        if (!w)
            return false;
        if (w.is_fullscreen())
            w.unmake_fullscreen();
        if (w.get_maximized())
            w.unmaximize(Meta.MaximizeFlags.BOTH);
        const frame = w.get_frame_rect();
        w.move_resize_frame(true, x, y, width > 0 ? width : frame.width, height > 0 ? height : frame.height);
        return true;
    }

    SetState(id, state) {
        const w = this._window(id);
        if (!w)
            return false;
        switch (state) {
        case 'minimize':
            w.minimize();
            return true;
        case 'unminimize':
            w.unminimize();
            return true;
        case 'maximize':
            w.unminimize();
            w.maximize(Meta.MaximizeFlags.BOTH);
            return true;
        case 'restore':
            w.unminimize();
            if (w.get_maximized())
                w.unmaximize(Meta.MaximizeFlags.BOTH);
            return true;
        default:
            return false;
        }
    }

    GrabAcceleratorAsync([accelerator], invocation) {
        const sender = invocation.get_sender();
        const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
        if (action !== Meta.KeyBindingAction.NONE) {
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action),
                Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW);
            this._grabs.set(action, sender);
            if (!this._watches.has(sender)) {
                this._watches.set(sender, Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
                    Gio.BusNameWatcherFlags.NONE, null, () => this._onVanished(sender)));
            }
        }
        invocation.return_value(new GLib.Variant('(u)', [action]));
    }

    UngrabAcceleratorAsync([action], invocation) {
        const done = this._grabs.get(action) === invocation.get_sender() && this._ungrab(action);
        invocation.return_value(new GLib.Variant('(b)', [done]));
    }

    _ungrab(action) {
        const sender = this._grabs.get(action);
        this._grabs.delete(action);
        Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
        const done = global.display.ungrab_accelerator(action);
        if (![...this._grabs.values()].includes(sender) && this._watches.has(sender)) {
            Gio.bus_unwatch_name(this._watches.get(sender));
            this._watches.delete(sender);
        }
        return done;
    }

    // A caller that left (or crashed) leaves no key taken.
    _onVanished(sender) {
        for (const [action, owner] of [...this._grabs])
            if (owner === sender)
                this._ungrab(action);
    }

    _onAccelerator(action) {
        const destination = this._grabs.get(action);
        if (!destination)
            return;
        Gio.DBus.session.emit_signal(destination, OBJECT_PATH, INTERFACE, 'Accelerator',
            new GLib.Variant('(u)', [action]));
    }
}

class Extension {
    enable() {
        countHeldKeys();
        this._service = new Service();
        this._service.start();
    }

    disable() {
        this._service.stop();
        this._service = null;
        stopCountingHeldKeys();
    }
}

function init() {
    return new Extension();
}
