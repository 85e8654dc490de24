// Linked into each program the start-up benchmark times: the editor and
// the two bare windows. It ends the process as soon as the first frame is
// on screen: a window-system event (expose or update request) that painted
// a widget has been handled in full, the backing store has been flushed, and
// a round trip to the window system has made sure it took the frame. The
// process then ends at once (std::_Exit), so teardown is not timed and the
// peak memory is the peak up to that frame.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <cstdlib>

namespace {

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
                    QGuiApplication::sync();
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
