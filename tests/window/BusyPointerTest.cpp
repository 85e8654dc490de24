// The busy pointer is shown for the life of the guard and set back on
// every way out of its scope, nested guards included.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <stdexcept>

#include "BusyPointer.h"

namespace vantrel {
namespace {

bool PointerIsBusy() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

TEST(BusyPointerTest, BusyInsideTheScopeAndRestoredOnEveryExit) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        BusyPointer busy;
        EXPECT_TRUE(PointerIsBusy());
        {
            BusyPointer nested;
            EXPECT_TRUE(PointerIsBusy());
        }
        EXPECT_TRUE(PointerIsBusy());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    auto throwing = [] {
        BusyPointer busy;
        throw std::runtime_error("disk gone");
    };
    EXPECT_THROW(throwing(), std::runtime_error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vantrel
