#include "gui/rules/X11ActiveWindow.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace t740 {

namespace {

// The value of a property as bytes; empty when the window or the property
// is gone, which happens whenever a window closes between two requests.
QByteArray Property(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type,
                    uint32_t longs = 1024) {
    if (!window || !property) return {};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, property, type, 0, longs);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return {};
    QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

uint32_t FirstWord(const QByteArray& bytes) {
    uint32_t word = 0;
    if (bytes.size() >= 4) std::memcpy(&word, bytes.constData(), 4);
    return word;
}

void SelectProperties(xcb_connection_t* c, uint32_t window, bool on) {
    const uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

std::unique_ptr<X11ActiveWindow> X11ActiveWindow::Connect(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<X11ActiveWindow>(new X11ActiveWindow(c));
}

X11ActiveWindow::X11ActiveWindow(xcb_connection_t* connection) : connection_(connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    root_ = screens.data ? screens.data->root : 0;
    netActiveWindow_ = Atom("_NET_ACTIVE_WINDOW");
    netWmName_ = Atom("_NET_WM_NAME");
    utf8String_ = Atom("UTF8_STRING");
    netClientList_ = Atom("_NET_CLIENT_LIST");
    wmClass_ = XCB_ATOM_WM_CLASS;
    wmName_ = XCB_ATOM_WM_NAME;
    SelectProperties(connection_, root_, true);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read,
                                    this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11ActiveWindow::ReadEvents);
    FollowActive(false);
    // What is in front at the start is told once the caller has connected.
    QMetaObject::invokeMethod(this, &X11ActiveWindow::ReadEvents, Qt::QueuedConnection);
}

X11ActiveWindow::~X11ActiveWindow() {
    delete notifier_;
    xcb_disconnect(connection_);
}

uint32_t X11ActiveWindow::Atom(const char* name) const {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

void X11ActiveWindow::ReadEvents() {
    // Replies waited for while handling an event can bring further events
    // into the connection's queue, so the queue is emptied, not the socket.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (change->window == root_ && change->atom == netActiveWindow_) {
                FollowActive(true);
            } else if (change->window == active_ &&
                       (change->atom == netWmName_ || change->atom == wmName_ ||
                        change->atom == wmClass_)) {
                ReadFront();
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        // The X server went away: nothing more will come.
        notifier_->setEnabled(false);
        return;
    }
    if (!told_) ReadFront();
    xcb_flush(connection_);
}

void X11ActiveWindow::FollowActive(bool tell) {
    const uint32_t window =
        FirstWord(Property(connection_, root_, netActiveWindow_, XCB_ATOM_WINDOW, 1));
    if (window != active_) {
        // Only this connection's interest in the old window is dropped.
        if (active_) SelectProperties(connection_, active_, false);
        active_ = window;
        if (active_) SelectProperties(connection_, active_, true);
    }
    if (tell) ReadFront();
}

void X11ActiveWindow::ReadFront() {
    const FrontWindow front = Describe(active_);
    if (told_ && front.appId == front_.appId && front.title == front_.title) return;
    front_ = front;
    told_ = true;
    emit activated(front_.appId, front_.title);
}

FrontWindow X11ActiveWindow::Describe(uint32_t window) const {
    FrontWindow front;
    if (!window) return front;
    // WM_CLASS is the instance name, then the class name, each ended by NUL.
    const QByteArray wmClass = Property(connection_, window, wmClass_, XCB_ATOM_STRING, 256);
    const QList<QByteArray> names = wmClass.split('\0');
    front.appId = QString::fromLocal8Bit(names.size() > 1 ? names[1] : names.value(0));
    QByteArray title = Property(connection_, window, netWmName_, utf8String_);
    if (title.isEmpty()) title = Property(connection_, window, wmName_, XCB_ATOM_STRING);
    front.title = QString::fromUtf8(title);
    return front;
}

QList<FrontWindow> X11ActiveWindow::OpenWindows() const {
    QList<FrontWindow> windows;
    const QByteArray list = Property(connection_, root_, netClientList_, XCB_ATOM_WINDOW);
    for (qsizetype i = 0; i + 4 <= list.size(); i += 4) {
        uint32_t window = 0;
        std::memcpy(&window, list.constData() + i, 4);
        FrontWindow w = Describe(window);
        if (!w.appId.isEmpty()) windows.push_back(std::move(w));
    }
    // The replies may have brought events in that the socket no longer shows.
    QMetaObject::invokeMethod(const_cast<X11ActiveWindow*>(this), &X11ActiveWindow::ReadEvents,
                              Qt::QueuedConnection);
    return windows;
}

} // namespace t740
