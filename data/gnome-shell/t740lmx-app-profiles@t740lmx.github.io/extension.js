// Tells t740lmx which window is in front, for its per-application profiles:
// GNOME Shell on Wayland lets no other program see it.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const NAME = 'io.github.t740lmx.T740lmx';
const PATH = '/io/github/t740lmx/T740lmx';

export default class AppProfilesExtension extends Extension {
    enable() {
        this._window = null;
        this._titleId = 0;
        this._focusId = global.display.connect('notify::focus-window', () => this._follow());
        this._follow();
    }

    disable() {
        global.display.disconnect(this._focusId);
        this._unfollow();
    }

    _unfollow() {
        if (this._window && this._titleId) this._window.disconnect(this._titleId);
        this._window = null;
        this._titleId = 0;
    }

    _follow() {
        this._unfollow();
        this._window = global.display.focus_window;
        if (this._window)
            this._titleId = this._window.connect('notify::title', () => this._tell());
        this._tell();
    }

    _tell() {
        const w = this._window;
        if (!w)
            return;
        // The X11 window class, or the Wayland app id, as the rules match it.
        const appId = w.get_wm_class() || w.get_gtk_application_id() || '';
        // Not started by the call: without t740lmx running nobody listens.
        Gio.DBus.session.call(NAME, PATH, NAME, 'WindowActivated',
            new GLib.Variant('(ss)', [appId, w.get_title() || '']), null,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}
