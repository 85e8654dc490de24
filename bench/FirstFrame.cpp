// Linked into each program the start-up benchmark times: the editor and
// the two bare windows. It ends the process as soon as the first frame is
// on screen: a window-system event (expose or update request) that painted
// a widget has been handled in full, backing-store flush included, and on
// X11 a round trip to the server has made sure it took the frame. Nothing
// else runs in between: no further event, posted or queued, is handled.
// The process then ends at once (std::_Exit), so teardown is not timed and
// the peak memory is the peak up to that frame.
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QObject>
#include <cstdlib>

namespace {

// Sends what is queued for the X server and waits for its answer to a
// request sent after it, so that it has handled the frame. Elsewhere
// (offscreen) the frame is complete once the backing store is flushed.
// QGuiApplication::sync() would do the same, but it also handles the
// events pending, which may start work the program leaves for after the
// first frame.
void WaitForTheWindowSystem() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class FirstFrameExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Paint:
                painted_ = true;
                return false;
            case QEvent::Expose:
            case QEvent::UpdateRequest: {
                if (delivering_ || !receiver->isWindowType()) return false;
                // Deliver the event here, through the remaining filters and
                // the window's own handler, so that its painting and flush
                // are over when this returns.
                delivering_ = true;
                QCoreApplication::instance()->notify(receiver, event);
                delivering_ = false;
                if (painted_) {
                    WaitForTheWindowSystem();
                    std::_Exit(0);
                }
                return true;  // delivered already
            }
            default:
                return false;
        }
    }

private:
    bool painted_ = false;
    bool delivering_ = false;
};

// Runs when the application object is constructed, before any window.
void InstallFirstFrameExit() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstFrameExit(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstFrameExit)
