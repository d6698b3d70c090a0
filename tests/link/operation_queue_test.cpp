// The queue of amplifier operations: what is asked for while an operation is
// on the line runs after it, in order, with gain and volume requests collapsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/operation_queue.h"

namespace zent::link {
namespace {

using Kind = OperationQueue::Kind;

// Checks that an OperationQueue defers work asked for while an operation holds the line until that
// operation returns, then runs it before the outer run returns. Each parameter case lists the
// requests made from inside a first "connect" operation, with their Kind, and the names expected
// to have run. The cases pin down when Gain and Volume requests collapse to the latest one and
// that every Other request runs. The busy callback must fire once on and once off around the whole
// chain, and waiting() must be zero afterwards.
struct Ask {
    Kind kind;
    std::string name;
};

struct QueueCase {
    const char* what;
    std::vector<Ask> during;  // asked for while the first operation runs
    // Names in the order they must have run, "connect" always first.
    std::vector<std::string> ran;
};

class QueueOrder : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueOrder, RunsWhatWasAskedMeanwhileInOrder) {
    OperationQueue q;
    std::vector<std::string> ran;
    std::vector<bool> busy;
    // Records every busy transition; expecting exactly {true, false} means the nested run calls
    // inside the first operation do not toggle busy.
    q.on_busy_changed([&](bool b) { busy.push_back(b); });
    q.run([&] {
        ran.push_back("connect");
        // The request is captured by value because the queued lambda runs after this loop, and so
        // after the reference a, has ended.
        for (const Ask& a : GetParam().during) q.run([&ran, a] { ran.push_back(a.name); }, a.kind);
        // Still busy inside the first operation after queuing, because none of the queued work has
        // run yet.
        EXPECT_TRUE(q.busy());
    });
    EXPECT_EQ(ran, GetParam().ran);
    EXPECT_FALSE(q.busy());
    EXPECT_EQ(q.waiting(), 0u);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueOrder,
    ::testing::Values(
        QueueCase{"nothing", {}, {"connect"}},
        QueueCase{"one of each", {{Kind::Gain, "gain"}, {Kind::Volume, "vol"}}, {"connect", "gain", "vol"}},
        QueueCase{"latest gain wins",
                  {{Kind::Gain, "gain1"}, {Kind::Volume, "vol1"}, {Kind::Gain, "gain2"}, {Kind::Volume, "vol2"}},
                  {"connect", "gain2", "vol2"}},
        QueueCase{"other operations keep the order around them",
                  {{Kind::Gain, "gain1"}, {Kind::Other, "recall"}, {Kind::Gain, "gain2"}},
                  {"connect", "gain1", "recall", "gain2"}},
        QueueCase{"other operations all run", {{Kind::Other, "power"}, {Kind::Other, "power"}},
                  {"connect", "power", "power"}}),
    [](const ::testing::TestParamInfo<QueueCase>& param) {
        // Googletest accepts only letters, digits and underscores in parameter names, so each
        // space in the description becomes an underscore.
        std::string n = param.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(OperationQueue, RequestsMadeByAQueuedOperationRunToo) {
    OperationQueue q;
    std::vector<int> ran;
    // The expected 1, 2, 3 shows that the inner request waits for the outer body to finish and
    // that a request made by a queued operation is itself run before the outer run returns.
    q.run([&] {
        q.run([&] {
            ran.push_back(2);
            q.run([&] { ran.push_back(3); });
        });
        ran.push_back(1);
    });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(OperationQueue, AThrowingOperationFreesTheLine) {
    OperationQueue q;
    // After the exception leaves run, busy must be false and a later run must still execute, so a
    // throw cannot leave the queue stuck.
    EXPECT_THROW(q.run([] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_FALSE(q.busy());
    bool ran = false;
    q.run([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace zent::link
