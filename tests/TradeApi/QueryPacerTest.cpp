// The query pacer alone: demands kept apart by filter, bounded, forgotten
// with their askers, ended at their deadline, and a pacer that goes on.
#include "TradeApi/CTP/QueryPacer.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Testing;
using Kind = Tesmora::FTD::QueryKind;

namespace {

QueryParams For(const char* instrumentID) {
    QueryParams params;
    params.InstrumentID = instrumentID;
    return params;
}

// A pacer whose sends are recorded, at a pace of a millisecond.
class RecordingPacer {
public:
    explicit RecordingPacer(QueryPacer::Limits limits = QueryPacer::Limits(), bool opened = true)
        : Opened(opened) {
        Allowance.SetInterval(std::chrono::milliseconds(1));
        Pacer = std::make_unique<QueryPacer>(
            Allowance,
            [this](Kind kind, const QueryParams& params) {
                std::lock_guard<std::mutex> guard(Mutex);
                Sent.emplace_back(kind, params.InstrumentID);
                return 0;
            },
            [this] { return Opened.load(); },
            [this](const QueryPacer::Ended& ended, QueryPacer::Failure failure) {
                std::lock_guard<std::mutex> guard(Mutex);
                Failures.emplace_back(ended.Filter.InstrumentID, failure);
            },
            limits);
    }
    size_t SentCount() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Sent.size();
    }
    std::pair<Kind, std::string> SentAt(size_t index) {
        std::lock_guard<std::mutex> guard(Mutex);
        return Sent.at(index);
    }
    size_t FailureCount() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Failures.size();
    }

    QueryAllowance Allowance;
    std::atomic<bool> Opened;
    std::unique_ptr<QueryPacer> Pacer;
    std::mutex Mutex;
    std::vector<std::pair<Kind, std::string>> Sent;
    std::vector<std::pair<std::string, QueryPacer::Failure>> Failures;
};

} // namespace

// A query for every position is not folded into one for IF2401 that is under
// way: it goes out after it, with its own filter. One for IF2401 is folded.
TEST(QueryPacer, OnlyDemandsWithTheSameFilterShareAnAnswer) {
    RecordingPacer recording;
    QueryPacer& pacer = *recording.Pacer;
    ASSERT_EQ(pacer.Demand(Kind::Position, For("IF2401"), 1), QueryPacer::Verdict::Accepted);
    ASSERT_TRUE(Eventually([&] { return recording.SentCount() == 1; }));
    ASSERT_EQ(pacer.Demand(Kind::Position, For(""), 2), QueryPacer::Verdict::Accepted);
    ASSERT_EQ(pacer.Demand(Kind::Position, For("IF2401"), 3), QueryPacer::Verdict::Accepted);

    QueryPacer::Ended ended;
    ASSERT_EQ(pacer.Complete(Kind::Position, ended), QueryPacer::Completion::Answered);
    EXPECT_EQ(ended.Filter.InstrumentID, "IF2401");
    ASSERT_TRUE(Eventually([&] { return recording.SentCount() == 2; }));
    EXPECT_EQ(recording.SentAt(1), (std::pair<Kind, std::string>{Kind::Position, ""}));
    ASSERT_EQ(pacer.Complete(Kind::Position, ended), QueryPacer::Completion::Answered);
    EXPECT_EQ(ended.Filter.InstrumentID, "");
    EXPECT_EQ(pacer.WaitingCount(), 0u);
    EXPECT_EQ(recording.SentCount(), 2u) << "the third asker was folded into the first";
}

// Waiting demands are bounded per asker and in all; a duplicate joins the
// one waiting; an asker that goes takes its unshared demands with it.
TEST(QueryPacer, WaitingDemandsAreBoundedAndGoWithTheirAskers) {
    QueryPacer::Limits limits;
    limits.PerAsker = 2;
    limits.Overall = 3;
    RecordingPacer recording(limits, false); // the front is away: everything waits
    QueryPacer& pacer = *recording.Pacer;
    const auto demand = [&](const char* id, QueryPacer::Asker asker) {
        return pacer.Demand(Kind::Instrument, For(id), asker);
    };
    EXPECT_EQ(demand("a", 1), QueryPacer::Verdict::Accepted);
    EXPECT_EQ(demand("b", 1), QueryPacer::Verdict::Accepted);
    EXPECT_EQ(demand("c", 1), QueryPacer::Verdict::Full) << "past the asker's bound";
    EXPECT_EQ(demand("d", 2), QueryPacer::Verdict::Accepted);
    EXPECT_EQ(demand("e", 2), QueryPacer::Verdict::Full) << "past the overall bound";
    EXPECT_EQ(demand("a", 2), QueryPacer::Verdict::Accepted) << "joins the one waiting";
    EXPECT_EQ(demand("a", 2), QueryPacer::Verdict::Accepted);
    EXPECT_EQ(pacer.WaitingCount(), 3u);

    pacer.Forget(1);
    EXPECT_EQ(pacer.WaitingCount(), 2u) << "a stays for asker 2, b goes";
    pacer.Forget(2);
    EXPECT_EQ(pacer.WaitingCount(), 0u);
    EXPECT_EQ(pacer.AskerCount(), 0u);
    recording.Opened = true;
    pacer.Wake();
    EXPECT_EQ(demand("z", QueryPacer::HostAsker), QueryPacer::Verdict::Accepted);
    ASSERT_TRUE(Eventually([&] { return recording.SentCount() == 1; }));
    EXPECT_EQ(recording.SentAt(0).second, "z") << "a forgotten demand went out";
}

// A flight whose answer never comes ends at its deadline with a failure; its
// answer arriving after that is not taken, and the kind is free again.
TEST(QueryPacer, AFlightPastItsDeadlineEndsAndFreesItsKind) {
    QueryPacer::Limits limits;
    limits.Deadline = std::chrono::milliseconds(1);
    RecordingPacer recording(limits);
    QueryPacer& pacer = *recording.Pacer;
    ASSERT_EQ(pacer.Demand(Kind::Order, For("rb2105"), 1), QueryPacer::Verdict::Accepted);
    ASSERT_TRUE(Eventually([&] { return recording.FailureCount() == 1; }));
    EXPECT_EQ(recording.Failures[0],
              (std::pair<std::string, QueryPacer::Failure>{"rb2105", QueryPacer::Failure::DeadlinePassed}));
    QueryPacer::Ended ended;
    EXPECT_EQ(pacer.Complete(Kind::Order, ended), QueryPacer::Completion::Abandoned);
    pacer.SetDeadline(std::chrono::hours(1));
    ASSERT_EQ(pacer.Demand(Kind::Order, For("rb2105"), 1), QueryPacer::Verdict::Accepted);
    ASSERT_TRUE(Eventually([&] { return recording.SentCount() == 2; }));
    EXPECT_EQ(pacer.Complete(Kind::Order, ended), QueryPacer::Completion::Answered);
}

// A demand that comes after Close dropped the demands (ProxyQuery saw the API
// a moment before) is refused at once rather than waiting for the next Open.
TEST(QueryPacer, ADemandAfterCloseIsRefusedUntilTheNextOpen) {
    QueryAllowance allowance;
    allowance.SetInterval(std::chrono::milliseconds(1));
    std::atomic<int> sent{0};
    QueryPacer pacer(
        allowance,
        [&](Tesmora::FTD::QueryKind, const QueryParams&) {
            ++sent;
            return 0;
        },
        [] { return true; });
    pacer.DropAll();
    EXPECT_EQ(pacer.Demand(Tesmora::FTD::QueryKind::Account, QueryParams(), 1), QueryPacer::Verdict::Closed);
    pacer.Reopen();
    EXPECT_EQ(pacer.Demand(Tesmora::FTD::QueryKind::Account, QueryParams(), 1),
              QueryPacer::Verdict::Accepted);
    EXPECT_TRUE(Eventually([&] { return sent.load() == 1; }));
}

// A send that throws (out of memory, say) ends its demand with an error answer;
// the pacer's thread goes on with the next.
TEST(QueryPacer, ASendThatThrowsFailsItsDemandAndThePacerGoesOn) {
    QueryAllowance allowance;
    allowance.SetInterval(std::chrono::milliseconds(1));
    std::atomic<int> sent{0};
    std::atomic<int> failed{0};
    QueryPacer pacer(
        allowance,
        [&](Tesmora::FTD::QueryKind kind, const QueryParams&) {
            if (kind == Tesmora::FTD::QueryKind::Trade) {
                throw std::bad_alloc();
            }
            ++sent;
            return 0;
        },
        [] { return true; },
        [&](const QueryPacer::Ended& ended, QueryPacer::Failure failure) {
            EXPECT_EQ(ended.QueryKind, Tesmora::FTD::QueryKind::Trade);
            EXPECT_TRUE(ended.Host);
            EXPECT_EQ(failure, QueryPacer::Failure::SendThrew);
            ++failed;
        });
    EXPECT_EQ(pacer.Demand(Tesmora::FTD::QueryKind::Trade, QueryParams(), QueryPacer::HostAsker),
              QueryPacer::Verdict::Accepted);
    EXPECT_TRUE(Eventually([&] { return failed.load() == 1; }));
    EXPECT_EQ(pacer.Demand(Tesmora::FTD::QueryKind::Account, QueryParams(), 1),
              QueryPacer::Verdict::Accepted);
    EXPECT_TRUE(Eventually([&] { return sent.load() == 1; }));
    EXPECT_EQ(pacer.Demand(Tesmora::FTD::QueryKind::Trade, QueryParams(), QueryPacer::HostAsker),
              QueryPacer::Verdict::Accepted);
    EXPECT_TRUE(Eventually([&] { return failed.load() == 2; })) << "the failed kind is free to go again";
}
