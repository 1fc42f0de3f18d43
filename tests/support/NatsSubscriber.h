#pragma once

// A plain NATS subscriber of the test's own, that reads JSON payloads.
#include <gtest/gtest.h>
#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>

namespace Tesmora {
namespace Testing {

class Subscriber {
public:
    Subscriber(const std::string& url, const std::string& subject) : Subscriber(url, subject, nullptr) {}
    // With the options of a secured server (their URL is set here).
    Subscriber(const std::string& url, const std::string& subject, natsOptions* options) {
        if (options == nullptr) {
            EXPECT_EQ(natsConnection_ConnectTo(&Connection, url.c_str()), NATS_OK);
        } else {
            EXPECT_EQ(natsOptions_SetURL(options, url.c_str()), NATS_OK);
            EXPECT_EQ(natsConnection_Connect(&Connection, options), NATS_OK);
        }
        EXPECT_EQ(natsConnection_SubscribeSync(&Subscription, Connection, subject.c_str()), NATS_OK);
        // The server knows the interest before anything is published.
        EXPECT_EQ(natsConnection_FlushTimeout(Connection, 5000), NATS_OK);
    }
    ~Subscriber() {
        natsSubscription_Destroy(Subscription);
        natsConnection_Destroy(Connection);
    }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // The next message's subject and payload, or nothing within 20 s.
    std::optional<std::pair<std::string, nlohmann::ordered_json>> Next() {
        natsMsg* message = nullptr;
        if (natsSubscription_NextMsg(&message, Subscription, 20000) != NATS_OK) {
            return std::nullopt;
        }
        std::pair<std::string, nlohmann::ordered_json> result{
            natsMsg_GetSubject(message),
            nlohmann::ordered_json::parse(
                std::string(natsMsg_GetData(message), size_t(natsMsg_GetDataLength(message))))};
        natsMsg_Destroy(message);
        return result;
    }

private:
    natsConnection* Connection = nullptr;
    natsSubscription* Subscription = nullptr;
};

} // namespace Testing
} // namespace Tesmora
