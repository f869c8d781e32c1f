// Module hooks for gnome.mjs: GNOME Shell's modules as small stand-ins that
// record what the extension asks of them.
const stubs = {
    "gi://Gio": `export default {
        DBus: { session: { call: (name, path, iface, method, params) =>
            globalThis.calls.push([name, path, iface, method, params.type, params.value]) } },
        DBusCallFlags: { NO_AUTO_START: 1 },
    };`,
    "gi://GLib": `export default { Variant: class { constructor(type, value) {
        this.type = type; this.value = value; } } };`,
    "resource:///org/gnome/shell/extensions/extension.js": `export class Extension {
        constructor(metadata) { this.metadata = metadata; } }`,
};

export async function resolve(specifier, context, next) {
    if (specifier in stubs) return { url: "stub:" + specifier, shortCircuit: true };
    return next(specifier, context);
}

export async function load(url, context, next) {
    if (url.startsWith("stub:"))
        return { format: "module", source: stubs[url.slice(5)], shortCircuit: true };
    return next(url, context);
}
