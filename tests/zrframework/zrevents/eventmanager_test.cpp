/*
 * Tests the order, masks and blocking of event delivery, and changes made to the subscriptions in
 * the middle of one. The listeners append to one shared string, which thus shows who was called
 * and in what order; Heard posts an `int` event, then returns the string and empties it.
 */
#include "zrframework/zrevents/eventmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace
{
struct Listener : ZR::EventReceiver<int>, ZR::EventReceiver<char>
{
    Listener(char listenerName, std::string& sharedLog) : name(listenerName), log(sharedLog) {}

    void EventReceiver_OnEvent(const int&) override
    {
        log += name;
        // The action is taken out before it runs, so a nested post does not start it again, and as
        // a local it survives a listener that destroys itself.
        if (const std::function<void()> action = std::exchange(once, {}))
            action();
    }
    void EventReceiver_OnEvent(const char& event) override { log += event; }

    char name;
    std::string& log;
    std::function<void()> once;
};

struct Events : testing::Test
{
    Events()
    {
        for (Listener* listener : {&a, &b, &c})
            events.Subscribe<int>(listener);
    }

    std::string Heard(uint8_t mask = ZR::k_allEventGroups)
    {
        events.Post(0, mask);
        return std::exchange(log, {});
    }

    ZR::EventManager events;
    std::string log;
    // Declared after the manager and the log, the listeners are destroyed before both.
    Listener a{'a', log}, b{'b', log}, c{'c', log};
};

TEST_F(Events, ArriveInSubscriptionOrderWhereMasksOverlap)
{
    // Subscribing again changes the mask but keeps the place in the order. Mask 1 then misses `a`,
    // since 1 & 2 is 0.
    events.Subscribe<int>(&a, 2);
    EXPECT_EQ(Heard(), "abc");
    EXPECT_EQ(Heard(1), "bc");
    EXPECT_EQ(Heard(0), "");

    // Unsubscribing first does give up the place, so `b` moves to the end.
    events.Unsubscribe<int>(&b);
    events.Subscribe<int>(&b);
    EXPECT_EQ(Heard(), "acb");
}

TEST_F(Events, BlockingOrUnsubscribingAnObjectCoversAllItsTypes)
{
    events.Subscribe<char>(&a);
    // One flag covers both of the listener's event types.
    a.m_eventsBlocked = true;
    events.Post('!');
    EXPECT_EQ(Heard(), "bc");

    a.m_eventsBlocked = false;
    events.Post('!');
    EXPECT_EQ(Heard(), "!abc");

    events.UnsubscribeAll(&a);
    events.Post('!');
    EXPECT_EQ(Heard(), "bc");
}

TEST_F(Events, ReceiversMayComeGoAndPostDuringADelivery)
{
    auto doomed = std::make_unique<Listener>('x', log);
    events.Subscribe<int>(doomed.get());
    Listener late('d', log);
    // The nested post reaches a, c and d. When the outer delivery goes on, it skips the destroyed
    // x and the unsubscribed b, calls c, and leaves out d, which joined after it had begun.
    a.once = [&] {
        doomed.reset();
        events.Unsubscribe<int>(&b);
        events.Subscribe<int>(&late);
        log += '(';
        events.Post(0);
        log += ')';
    };
    EXPECT_EQ(Heard(), "a(acd)c");
    EXPECT_EQ(Heard(), "acd");
}

TEST_F(Events, AReceiverMayDestroyItselfOrThrow)
{
    auto mayfly = std::make_unique<Listener>('x', log);
    events.Subscribe<int>(mayfly.get());
    mayfly->once = [&] { mayfly.reset(); };
    EXPECT_EQ(Heard(), "abcx");

    b.once = [] { throw std::runtime_error("from a receiver"); };
    // The exception ends the delivery before c. Nothing empties the log here, so its `ab` stands
    // in front of the next `abc`.
    EXPECT_THROW(events.Post(0), std::runtime_error);
    EXPECT_EQ(Heard(), "ababc");
}

TEST_F(Events, ACopyIsNotSubscribedAndLeavesTheOriginalSo)
{
    {
        // The copy has the same name, so a second `a` would show up if it were subscribed. Its
        // destruction must not unsubscribe the original either.
        const Listener copy = a;
        EXPECT_EQ(Heard(), "abc");
    }
    EXPECT_EQ(Heard(), "abc");
}
} // namespace

TEST_F(Events, KeepTheirOrderAndMasksWhileManyComeAndGo)
{
    std::vector<std::unique_ptr<Listener>> many;
    for (char name = 'd'; name <= 'z'; ++name)
        events.Subscribe<int>(many.emplace_back(std::make_unique<Listener>(name, log)).get());
    // Removes d, f, h and so on up to z, every other one of 23. Then b keeps its place under a new
    // mask, while d returns at the end.
    for (size_t i = 0; i < many.size(); i += 2)
        events.Unsubscribe<int>(many[i].get());
    events.Subscribe<int>(&b, 2);
    events.Subscribe<int>(many[0].get());
    EXPECT_EQ(Heard(), "abcegikmoqsuwyd");
    EXPECT_EQ(Heard(1), "acegikmoqsuwyd");
    many.clear();
    EXPECT_EQ(Heard(), "abc");
}
