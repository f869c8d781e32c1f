// Runs the KWin script in node against a stand-in for KWin's scripting API
// and prints the D-Bus calls it made, as JSON: [[service, path, interface,
// method, args...], ...]. Usage: node kwin.js main.js 5|6
"use strict";
const fs = require("fs");
const vm = require("vm");
const [script, plasma] = process.argv.slice(2);

function signal() {
    const slots = [];
    return {
        connect: (f) => slots.push(f),
        disconnect: (f) => { const i = slots.indexOf(f); if (i >= 0) slots.splice(i, 1); },
        emit: (...args) => slots.slice().forEach((f) => f(...args)),
    };
}
const window = (resourceClass, caption) => ({ resourceClass, caption, captionChanged: signal() });
const calls = [];
const first = window("org.kde.konsole", "Shell");
const workspace = plasma === "5"
    ? { clientActivated: signal(), activeClient: first }
    : { windowActivated: signal(), activeWindow: first };
vm.runInNewContext(fs.readFileSync(script, "utf8"),
                   { workspace, callDBus: (...args) => calls.push(args) });
const activated = plasma === "5" ? workspace.clientActivated : workspace.windowActivated;
const game = window("steam_app_730", "Counter-Strike 2");
activated.emit(game);
game.caption = "Counter-Strike 2 - match";
game.captionChanged.emit();
first.captionChanged.emit(); // no longer in front: nothing to tell
console.log(JSON.stringify(calls));
