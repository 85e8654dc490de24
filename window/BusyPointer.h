// Shows the busy mouse pointer over the whole application for the life of
// the object, so that it is set back on every path out of a scope.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace vantrel {

class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace vantrel
