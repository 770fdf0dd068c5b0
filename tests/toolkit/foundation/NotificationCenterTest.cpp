/*
 * Checks who receives a posted notification and in what order, and what happens when callbacks
 * change the observer list while a post is running. Callbacks append to a local list, so the
 * expected vectors fix both the set of calls and their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/foundation/NotificationCenter.h"

using tk::Notification;
using tk::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndObject) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    int sender = 0, other = 0;
    std::vector<std::string> calls;
    auto any = center.addObserver("done", nullptr, [&](const Notification& n) {
        calls.push_back(n.object == &sender ? "any:sender" : "any:other");
    });
    auto only =
        center.addObserver("done", &sender, [&](const Notification&) { calls.push_back("only"); });
    auto unrelated =
        center.addObserver("else", nullptr, [&](const Notification&) { calls.push_back("else"); });

    center.post("done", &sender);
    center.post("done", &other);
    EXPECT_EQ(calls, (std::vector<std::string>{"any:sender", "only", "any:other"}));

    // The default center outlives the test and these callbacks refer to its locals, so they are
    // removed before the function returns.
    for (auto token : {any, only, unrelated})
        center.removeObserver(token);
    calls.clear();
    center.post("done", &sender);
    EXPECT_TRUE(calls.empty());
}

TEST(NotificationCenter, RemovalAndAdditionDuringAPost) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // Declared before the callbacks that capture them by reference, since the values exist only
    // once addObserver has returned.
    NotificationCenter::Token second = 0, self = 0;
    center.addObserver("tick", nullptr, [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(second);
        center.addObserver("tick", nullptr, [&](const Notification&) { calls.push_back("late"); });
    });
    second = center.addObserver("tick", nullptr,
                                [&](const Notification&) { calls.push_back("second"); });
    self = center.addObserver("tick", nullptr, [&](const Notification&) {
        // Removing itself while running must not end the call under it.
        center.removeObserver(self);
        calls.push_back("self");
    });

    center.post("tick");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self"}));
    calls.clear();
    // The second post finds the "late" added by the first; the further "late" it adds itself would
    // wait for a third. Removing second again, now gone, has no effect here.
    center.post("tick");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}
