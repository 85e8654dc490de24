// Acts on the next modal window once it is up, from inside its own
// event loop, so tests can inspect and close real dialogs and boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace vantrel::test {

// Calls `act` with the first modal widget that appears (polling every few
// milliseconds); gives up after `timeoutMs`, so a test fails instead of hanging.
inline void WhenModalAppears(std::function<void(QWidget*)> act, int timeoutMs = 5000) {
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, act, timeoutMs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        *waited += 10;
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Answers the first modal window that comes up, with `act`, for as long as
// it lives. A modal window that is still up after `act`, or any other that
// comes up after it, fails the test at once and is closed: a wrong answer
// (a default button that saves, a key that does nothing) ends the test
// instead of leaving it to wait for a click that never comes.
class OnlyModal {
public:
    explicit OnlyModal(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(10);
    }
    bool Answered() const { return answered_; }

private:
    void Look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (!answered_) {
            answered_ = true;
            first_ = modal;
            act_(modal);
            return;
        }
        ADD_FAILURE() << (modal == first_ ? "the window answered is still up: "
                                          : "another window came up after the one answered: ")
                      << modal->windowTitle().toStdString() << " " << modal->property("text").toString().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::function<void(QWidget*)> act_;
    QTimer timer_;
    bool answered_ = false;
    QPointer<QWidget> first_;
};

}  // namespace vantrel::test
