#include "platform/activation/WindowAppActivator.h"

#include "common/WaitUntil.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::waitUntil;

namespace {

// On the offscreen platform activation works as on a desktop, within the client's own windows.
TEST(WindowAppActivator, InFrontOnlyWhileTheFrontWindowHasTheFocus)
{
    platform::WindowAppActivator activator;
    EXPECT_TRUE(activator.isInFront()) << "no window shown: nothing to bring forward";

    QWindow older;
    older.show();
    QWindow newer;  // the top-most
    newer.show();
    newer.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &newer; }));
    EXPECT_TRUE(activator.isInFront());

    older.requestActivate();  // the focus leaves the top-most window
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &older; }));
    EXPECT_FALSE(activator.isInFront());

    activator.activate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &newer; }));
    EXPECT_TRUE(activator.isInFront());
}

}  // namespace
