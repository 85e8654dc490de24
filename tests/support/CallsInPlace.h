// The system layer's table of calls with a test's own calls in it, in
// place for the life of the object, for fault tests.
#pragma once

#include <chrono>

#include "FileAccess.h"

namespace vantrel::testing {

// The system's own calls but for those `change` puts in, and locks that are
// not waited for.
class CallsInPlace {
public:
    template <class Change>
    explicit CallsInPlace(Change change) : calls_(Made(change)), scoped_(calls_) {}

private:
    template <class Change>
    static sys::Calls Made(Change change) {
        sys::Calls calls = sys::SystemCalls();
        calls.lockWait = std::chrono::milliseconds(0);
        change(calls);
        return calls;
    }
    sys::Calls calls_;
    sys::ScopedCalls scoped_;
};

}  // namespace vantrel::testing
