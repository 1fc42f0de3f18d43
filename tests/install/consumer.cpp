// A host program built against an installed libtesmora_ctp: opens a trade
// adapter on the front named by its argument and waits for Open Success.
// Exit 0 when it came within 30 seconds.
#include <TradeApi/TradeApiFactory.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

using namespace Tesmora::TradeApi;

namespace {

class OpenWaiter : public TradeListener {
public:
    void OnNotify(const NotifyParams& params) override {
        std::printf("consumer: notification %d result %d\n", params.Type, params.Result);
        if (params.Type == NotifyType::Open) {
            std::lock_guard<std::mutex> lock(Mutex);
            Outcome = params.Result;
            Changed.notify_all();
        }
    }
    void OnOrderUpdate(const Order&) override {}
    void OnTradeOrderUpdate(const TradeOrder&) override {}
    void OnQueryOrder(const std::vector<Order>&) override {}
    void OnQueryTrade(const std::vector<TradeOrder>&) override {}
    void OnQueryInstrument(const std::vector<Instrument>&) override {}
    void OnQueryPosition(const std::vector<Position>&) override {}
    void OnQueryAccount(const Account&) override {}

    // The result of the first Open notification, or -1 if none came in time.
    int WaitForOpen() {
        std::unique_lock<std::mutex> lock(Mutex);
        Changed.wait_for(lock, std::chrono::seconds(30), [&] { return Outcome != -1; });
        return Outcome;
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    int Outcome = -1; // guarded by Mutex: written on the CTP thread, read on main
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s tcp://host:port FLOW-FOLDER/\n", argv[0]);
        return 2;
    }
    OpenWaiter listener;
    std::unique_ptr<ITrade> trade(Tesmora_CreateTradeInstance(argv[2], nullptr));
    trade->SetListener(&listener);
    OpenParams params;
    params.HostAddress = argv[1];
    params.BrokerID = "9999";
    params.UserID = "1001";
    params.Password = "123456";
    trade->Open(params);
    const int outcome = listener.WaitForOpen();
    std::printf("consumer: Open %s\n", outcome == NotifyResult::Success ? "Success" : "not reached");
    trade->Close();
    trade->SetListener(nullptr);
    return outcome == NotifyResult::Success ? 0 : 1;
}
