// Runs the GNOME Shell extension in node against stand-ins for GNOME
// Shell's modules and prints the D-Bus calls it made, as JSON:
// [[service, path, interface, method, signature, args], ...].
// Usage: node gnome.mjs extension.js
import { register } from "node:module";
import { pathToFileURL } from "node:url";

register("./gnome-hooks.mjs", import.meta.url);
globalThis.calls = [];

function emitter() {
    const handlers = new Map();
    let next = 1;
    return {
        connect(signal, f) { handlers.set(next, [signal, f]); return next++; },
        disconnect(id) { handlers.delete(id); },
        emit(signal) { for (const [s, f] of [...handlers.values()]) if (s === signal) f(); },
    };
}
function window(wmClass, title) {
    const w = Object.assign(emitter(), {
        title,
        get_wm_class: () => wmClass,
        get_gtk_application_id: () => null,
        get_title: () => w.title,
    });
    return w;
}
const first = window("org.gnome.Terminal", "Shell");
globalThis.global = { display: Object.assign(emitter(), { focus_window: first }) };

const { default: Extension } = await import(pathToFileURL(process.argv[2]).href);
const extension = new Extension({ uuid: "t740lmx-app-profiles@t740lmx.github.io" });
extension.enable();
const game = window("steam_app_730", "Counter-Strike 2");
global.display.focus_window = game;
global.display.emit("notify::focus-window");
game.title = "Counter-Strike 2 - match";
game.emit("notify::title");
first.emit("notify::title"); // no longer in front: nothing to tell
extension.disable();
game.emit("notify::title"); // disabled: nothing
console.log(JSON.stringify(globalThis.calls));
