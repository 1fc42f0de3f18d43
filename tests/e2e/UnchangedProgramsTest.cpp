// CTP programs written for a broker's front, unchanged but for the address,
// through a default gateway (texts in UTF-8 for the host) on the simulated
// front: every request answered, their own sessions, the front's GBK texts.
#include "TradeApi/CTP/CTPTrade.h"
#include "e2e/EndToEndFixture.h"
#include "e2e/ProxyClient.h"
#include "sim/ExchangeRules.h"
#include "sim/Refusal.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

using namespace Tesmora;
using namespace Tesmora::Testing;
using namespace Tesmora::TradeApi;
using N = NotifyType;
using R = NotifyResult;

namespace {

class UnchangedPrograms : public EndToEnd {
protected:
    // A default gateway's trade adapter on the front (texts in UTF-8 for the
    // host), its proxy on a port of the system's choosing; that port.
    uint16_t OpenGateway() {
        Trade.SetListener(&Host);
        Trade.Open(ProxiedParams(Front->TradePort()));
        EXPECT_TRUE(Host.WaitForNotification(N::Open, R::Success));
        return Trade.GetProxyServer()->GetServer()->GetBoundPort();
    }

    RecordingTradeListener Host;
    CTPTrade Trade;
};

// The statement's parts of one answer, joined.
std::string Statement(ProxyClient& program) {
    CThostFtdcQrySettlementInfoField query{};
    Utils::CopyText(query.BrokerID, "9999");
    Utils::CopyText(query.InvestorID, "1001");
    SpiCall last;
    if (!program.Request(
            "OnRspQrySettlementInfo", [&](int id) { return program.Api->ReqQrySettlementInfo(&query, id); },
            last)) {
        return "no answer";
    }
    std::string text;
    for (const SpiCall& part : program.Spi.Named("OnRspQrySettlementInfo")) {
        if (part.RequestID == last.RequestID && part.HasData) {
            text += part.As<CThostFtdcSettlementInfoField>().Content;
        }
    }
    return text;
}

CThostFtdcInputExecOrderField Exercise(const char* ref, int volume) {
    CThostFtdcInputExecOrderField exercise{};
    Utils::CopyText(exercise.BrokerID, "9999");
    Utils::CopyText(exercise.InvestorID, "1001");
    Utils::CopyText(exercise.InstrumentID, "m2109-C-3000");
    Utils::CopyText(exercise.ExchangeID, "DCE");
    Utils::CopyText(exercise.ExecOrderRef, ref);
    exercise.Volume = volume;
    exercise.OffsetFlag = THOST_FTDC_OF_Close;
    exercise.HedgeFlag = THOST_FTDC_HF_Speculation;
    exercise.ActionType = THOST_FTDC_ACTP_Exec;
    exercise.PosiDirection = THOST_FTDC_PD_Long;
    return exercise;
}

} // namespace

TEST_F(UnchangedPrograms, ThreeProgramsLiveTheirWholeLifeThroughOneGateway) {
    Front->Settle(); // yesterday's statement, for the programs to read
    const uint16_t port = OpenGateway();
    FTD::DepthMarketDataField rebar{}, call{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    ASSERT_TRUE(Front->CurrentQuote("m2109-C-3000", call));
    SpiCall answer;

    // ---- The first program: the whole of a trading program's life.
    ProxyClient first(port);
    ASSERT_TRUE(first.Spi.WaitForCount("OnFrontConnected", 1));
    CThostFtdcReqAuthenticateField authenticate{};
    Utils::CopyText(authenticate.BrokerID, "9999");
    Utils::CopyText(authenticate.UserID, "1001");
    Utils::CopyText(authenticate.AppID, "firm_first_1.0");
    Utils::CopyText(authenticate.AuthCode, "0000000000000000");
    ASSERT_TRUE(first.Request(
        "OnRspAuthenticate", [&](int id) { return first.Api->ReqAuthenticate(&authenticate, id); }, answer));
    EXPECT_EQ(answer.ErrorID, 0);
    EXPECT_STREQ(answer.As<CThostFtdcRspAuthenticateField>().AppID, "firm_first_1.0");
    ASSERT_TRUE(first.Login());
    const CThostFtdcRspUserLoginField session = first.Session();
    EXPECT_EQ(std::string(session.TradingDay), Trade.GetOpenParams().Configs.at("TradingDay"));
    EXPECT_FALSE(std::string(session.LoginTime).empty());
    EXPECT_NE(session.FrontID, 0) << "the gateway's upstream front";
    EXPECT_GT(session.SessionID, 2000000000) << "a session of its own";
    EXPECT_STREQ(session.MaxOrderRef, "");
    CThostFtdcSettlementInfoConfirmField confirm{};
    ASSERT_TRUE(first.Request(
        "OnRspSettlementInfoConfirm",
        [&](int id) { return first.Api->ReqSettlementInfoConfirm(&confirm, id); }, answer));

    // The statement, byte for byte as a program logged in to the front itself reads it.
    ProxyClient direct(Front->TradePort());
    ASSERT_TRUE(direct.Login("123456"));
    const std::string statement = Statement(direct);
    ASSERT_TRUE(std::any_of(statement.begin(), statement.end(), [](char c) { return (c & 0x80) != 0; }))
        << "GBK text: " << statement;
    EXPECT_EQ(Statement(first), statement);

    CThostFtdcQryInstrumentField instrument{};
    Utils::CopyText(instrument.InstrumentID, "rb2105");
    ASSERT_TRUE(first.Request(
        "OnRspQryInstrument", [&](int id) { return first.Api->ReqQryInstrument(&instrument, id); }, answer));
    EXPECT_STREQ(answer.As<CThostFtdcInstrumentField>().InstrumentID, "rb2105");
    CThostFtdcQryTradingAccountField account{};
    ASSERT_TRUE(first.Request(
        "OnRspQryTradingAccount", [&](int id) { return first.Api->ReqQryTradingAccount(&account, id); },
        answer));
    EXPECT_TRUE(answer.HasData);
    CThostFtdcQryInvestorPositionField positions{};
    ASSERT_TRUE(first.Request(
        "OnRspQryInvestorPosition", [&](int id) { return first.Api->ReqQryInvestorPosition(&positions, id); },
        answer));

    CThostFtdcOrderField order{};
    ASSERT_GT(first.Insert("1", THOST_FTDC_D_Buy, rebar.AskPrice1), 0);
    ASSERT_TRUE(first.Returned("1", THOST_FTDC_OST_AllTraded, &order));
    EXPECT_STREQ(order.StatusMsg, Sim::StatusMessage(THOST_FTDC_OST_AllTraded))
        << "GBK, as the front sent it";
    ASSERT_GT(first.Insert("2", THOST_FTDC_D_Buy, rebar.BidPrice1 - 50), 0);
    ASSERT_TRUE(first.Returned("2", THOST_FTDC_OST_NoTradeQueueing));
    // As most programs cancel: by front, session and reference alone.
    CThostFtdcInputOrderActionField cancel{};
    Utils::CopyText(cancel.BrokerID, "9999");
    Utils::CopyText(cancel.InvestorID, "1001");
    Utils::CopyText(cancel.OrderRef, "2");
    cancel.FrontID = session.FrontID;
    cancel.SessionID = session.SessionID;
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    ASSERT_EQ(first.Api->ReqOrderAction(&cancel, ++first.RequestID), 0);
    ASSERT_TRUE(first.Returned("2", THOST_FTDC_OST_Canceled, &order));
    EXPECT_STREQ(order.StatusMsg, Sim::StatusMessage(THOST_FTDC_OST_Canceled));
    CThostFtdcInputOrderField offGrid = LimitOrderField("3", THOST_FTDC_D_Buy, rebar.BidPrice1 + 0.5, 1);
    const int refusedID = first.Insert(offGrid);
    ASSERT_TRUE(WaitForAnswer(first.Spi, "OnRspOrderInsert", refusedID, answer));
    EXPECT_EQ(answer.ErrorID, Sim::RspInfoFor(Sim::Refusal::PriceOffGrid).ErrorID);
    EXPECT_EQ(answer.ErrorMsg, Sim::RspInfoFor(Sim::Refusal::PriceOffGrid).ErrorMsg) << "GBK, as sent";
    ASSERT_FALSE(first.Spi.Named("OnRtnInstrumentStatus").empty()) << "the status pushed after login";
    EXPECT_EQ(
        first.Spi.Named("OnRtnInstrumentStatus")[0].As<CThostFtdcInstrumentStatusField>().InstrumentStatus,
        THOST_FTDC_IS_Continous);
    CThostFtdcUserLogoutField logout{};
    Utils::CopyText(logout.BrokerID, "9999");
    Utils::CopyText(logout.UserID, "1001");
    ASSERT_TRUE(first.Request(
        "OnRspUserLogout", [&](int id) { return first.Api->ReqUserLogout(&logout, id); }, answer));
    EXPECT_EQ(answer.ErrorID, 0);

    // ---- The second program keys its orders on its session, with the
    // references the first one used.
    ProxyClient second(port);
    ASSERT_TRUE(second.Login());
    const CThostFtdcRspUserLoginField secondSession = second.Session();
    EXPECT_EQ(secondSession.FrontID, session.FrontID);
    EXPECT_NE(secondSession.SessionID, session.SessionID);
    ASSERT_GT(second.Insert("1", THOST_FTDC_D_Buy, rebar.BidPrice1 - 60), 0);
    ASSERT_GT(second.Insert("2", THOST_FTDC_D_Sell, rebar.AskPrice1 + 60), 0);
    ASSERT_TRUE(second.Returned("1", THOST_FTDC_OST_NoTradeQueueing));
    ASSERT_TRUE(second.Returned("2", THOST_FTDC_OST_NoTradeQueueing));
    for (const SpiCall& call : second.Spi.Named("OnRtnOrder")) {
        const auto returned = call.As<CThostFtdcOrderField>();
        EXPECT_EQ(returned.SessionID, secondSession.SessionID) << "only its own orders, under its own key";
        EXPECT_NE(returned.LimitPrice, rebar.AskPrice1) << "never the first program's order 1";
    }
    for (const SpiCall& call : first.Spi.Named("OnRtnOrder")) {
        EXPECT_EQ(call.As<CThostFtdcOrderField>().SessionID, session.SessionID);
    }

    // ---- The third program exercises an option it bought, and one lot more than it holds.
    ProxyClient third(port);
    ASSERT_TRUE(third.Login());
    const CThostFtdcRspUserLoginField thirdSession = third.Session();
    CThostFtdcInputOrderField buyCall = LimitOrderField("1", THOST_FTDC_D_Buy, call.AskPrice1, 2);
    Utils::CopyText(buyCall.InstrumentID, "m2109-C-3000");
    Utils::CopyText(buyCall.ExchangeID, "DCE");
    ASSERT_GT(third.Insert(buyCall), 0);
    ASSERT_TRUE(third.Returned("1", THOST_FTDC_OST_AllTraded));
    CThostFtdcInputExecOrderField held = Exercise("2", 1);
    ASSERT_EQ(third.Api->ReqExecOrderInsert(&held, ++third.RequestID), 0);
    ASSERT_TRUE(Eventually([&] {
        for (const SpiCall& push : third.Spi.Named("OnRtnExecOrder")) {
            const auto exercise = push.As<CThostFtdcExecOrderField>();
            if (std::string(exercise.ExecOrderRef) == "2" && exercise.SessionID == thirdSession.SessionID &&
                exercise.FrontID == thirdSession.FrontID) {
                return true;
            }
        }
        return false;
    })) << "the exercise's return under the program's own reference and session";
    CThostFtdcInputExecOrderField notHeld = Exercise("3", 5);
    const int notHeldID = ++third.RequestID;
    ASSERT_EQ(third.Api->ReqExecOrderInsert(&notHeld, notHeldID), 0);
    ASSERT_TRUE(WaitForAnswer(third.Spi, "OnRspExecOrderInsert", notHeldID, answer));
    EXPECT_EQ(answer.ErrorID, Sim::RspInfoFor(Sim::Refusal::CloseExceedsPosition).ErrorID);
    EXPECT_EQ(answer.ErrorMsg, Sim::RspInfoFor(Sim::Refusal::CloseExceedsPosition).ErrorMsg);
    EXPECT_STREQ(answer.As<CThostFtdcInputExecOrderField>().ExecOrderRef, "3");
}

// A program cancels as programs do: its own order by its own identity alone;
// another's by the identity its order query showed, or by the exchange's.
TEST_F(UnchangedPrograms, CancelsAsProgramsSendThemReachTheOrderOnTheFront) {
    const uint16_t port = OpenGateway();
    FTD::DepthMarketDataField rebar{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    ProxyClient owner(port), other(port);
    ASSERT_TRUE(owner.Login());
    ASSERT_TRUE(other.Login());
    const char* const refs[] = {"1", "2", "3"};
    std::vector<CThostFtdcOrderField> resting(3);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_GT(owner.Insert(refs[i], THOST_FTDC_D_Buy, rebar.BidPrice1 - 40 - double(i)), 0);
        ASSERT_TRUE(owner.Returned(refs[i], THOST_FTDC_OST_NoTradeQueueing, &resting[i]));
    }
    // What the other program's order query shows of them.
    CThostFtdcQryOrderField query{};
    SpiCall last;
    ASSERT_TRUE(other.Request(
        "OnRspQryOrder", [&](int id) { return other.Api->ReqQryOrder(&query, id); }, last));
    std::vector<CThostFtdcOrderField> shown;
    for (const SpiCall& row : other.Spi.Named("OnRspQryOrder")) {
        if (row.RequestID == last.RequestID && row.HasData) {
            shown.push_back(row.As<CThostFtdcOrderField>());
        }
    }
    const auto shownAs = [&](const CThostFtdcOrderField& order) {
        for (const auto& row : shown) {
            if (std::string(row.OrderSysID) == order.OrderSysID) {
                return row;
            }
        }
        return CThostFtdcOrderField{};
    };

    struct Case {
        const char* Name;
        ProxyClient* Canceller;
        bool ByExchange;
        CThostFtdcOrderField Named;
    };
    const Case cases[] = {
        {"its own order by its own triple alone", &owner, false, resting[0]},
        {"another's order by the triple its query showed", &other, false, shownAs(resting[1])},
        {"another's order by ExchangeID and OrderSysID", &other, true, resting[2]},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Named.OrderRef[0], '\0');
        CThostFtdcInputOrderActionField cancel{};
        cancel.ActionFlag = THOST_FTDC_AF_Delete;
        if (c.ByExchange) {
            Utils::CopyText(cancel.ExchangeID, c.Named.ExchangeID);
            Utils::CopyText(cancel.OrderSysID, c.Named.OrderSysID);
        } else {
            Utils::CopyText(cancel.OrderRef, c.Named.OrderRef);
            cancel.FrontID = c.Named.FrontID;
            cancel.SessionID = c.Named.SessionID;
        }
        ASSERT_EQ(c.Canceller->Api->ReqOrderAction(&cancel, ++c.Canceller->RequestID), 0);
        EXPECT_TRUE(owner.Returned(refs[i], THOST_FTDC_OST_Canceled)) << "cancelled on the front";
    }
    EXPECT_TRUE(owner.Spi.Named("OnRspOrderAction").empty());
    EXPECT_TRUE(other.Spi.Named("OnRspOrderAction").empty());
}

// Two fronts for one account: the API goes to the one that answers, and back.
TEST_F(UnchangedPrograms, AFrontListFailsOverToTheFrontThatAnswers) {
    Sim::SimConfig config;
    config.TradePort = 0;
    config.MarketPort = 0;
    auto second = std::make_unique<Sim::SimFront>(config);
    ASSERT_TRUE(second->Start());
    const uint16_t firstPort = Front->TradePort();
    const uint16_t secondPort = second->TradePort();
    const std::string firstAddress = "tcp://127.0.0.1:" + std::to_string(firstPort);
    const std::string secondAddress = "tcp://127.0.0.1:" + std::to_string(secondPort);
    Front->Stop();

    RecordingTradeListener listener;
    CTPTrade trade;
    trade.SetListener(&listener);
    OpenParams params = Params(firstPort);
    params.HostAddress = firstAddress + "," + secondAddress;
    trade.Open(params);
    const std::string connection =
        Folder.Path() + "/Cache/" + params.Configs["CacheFolder"] + "/Connection.txt";
    const auto connectedTo = [&] {
        std::ifstream file(connection);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.substr(0, text.find('\n'));
    };
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
    EXPECT_EQ(connectedTo(), "front=" + secondAddress);

    listener.Clear();
    config.TradePort = firstPort;
    config.MarketPort = 0;
    Front = std::make_unique<Sim::SimFront>(config); // the first one back, on its port
    ASSERT_TRUE(Front->Start());
    second->Stop();
    ASSERT_TRUE(listener.WaitForNotification(N::Disconnect, R::Success));
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
    EXPECT_EQ(connectedTo(), "front=" + firstAddress);
}
