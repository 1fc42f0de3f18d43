#pragma once

#include <condition_variable>
#include <mutex>

namespace Tesmora {
namespace TradeApi {

// Where an adapter keeps its CTP API object. Requests run on it without any
// lock held; taking it out waits for the requests under way, so the API is
// never released beneath one.
//
// Threads: any.
template <class ApiT> class ApiSlot {
public:
    bool Held() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Api != nullptr;
    }

    void Put(ApiT* api) {
        std::lock_guard<std::mutex> guard(Mutex);
        Api = api;
    }

    // request(api)'s result, or -1 (as a network failure) when none is held.
    template <class Request> int Call(Request&& request) {
        ApiT* api;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            if (Api == nullptr) {
                return -1;
            }
            api = Api;
            ++Calls;
        }
        struct Done {
            ApiSlot& Slot;
            ~Done() {
                std::lock_guard<std::mutex> guard(Slot.Mutex);
                if (--Slot.Calls == 0) {
                    Slot.Idle.notify_all();
                }
            }
        } done{*this};
        return request(*api);
    }

    // The API, now no longer reachable by new requests, once the requests
    // under way on it have returned; null when none was held.
    ApiT* Take() {
        std::unique_lock<std::mutex> lock(Mutex);
        ApiT* api = Api;
        Api = nullptr;
        Idle.wait(lock, [&] { return Calls == 0; });
        return api;
    }

private:
    std::mutex Mutex;
    std::condition_variable Idle;
    ApiT* Api = nullptr;
    int Calls = 0; // requests under way
};

} // namespace TradeApi
} // namespace Tesmora
