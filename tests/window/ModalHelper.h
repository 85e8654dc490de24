// Acts on the next modal window once it is up, from inside its own
// event loop, so tests can inspect and close real dialogs and boxes.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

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

}  // namespace vantrel::test
