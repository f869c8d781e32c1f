// Tells t740lmx which window is in front, for its per-application profiles:
// KWin on Wayland lets no other program see it. Loaded by t740lmx through
// KWin's scripting interface. Plasma 6 names the signal windowActivated,
// Plasma 5 clientActivated.
var followed = null;

function tell(window) {
    if (!window) return;
    callDBus("io.github.t740lmx.T740lmx", "/io/github/t740lmx/T740lmx",
             "io.github.t740lmx.T740lmx", "WindowActivated",
             String(window.resourceClass || ""), String(window.caption || ""));
}

function follow(window) {
    if (followed && followed.captionChanged) followed.captionChanged.disconnect(tellFollowed);
    followed = window;
    if (followed && followed.captionChanged) followed.captionChanged.connect(tellFollowed);
    tell(window);
}

function tellFollowed() {
    tell(followed);
}

if (workspace.windowActivated) {
    workspace.windowActivated.connect(follow);
    follow(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(follow);
    follow(workspace.activeClient);
}
