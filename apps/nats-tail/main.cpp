// tesmora-nats-tail: prints the messages of a NATS subject pattern as lines,
// "<subject> <payload>", live or replayed from a JetStream stream. For
// operators, and for the tests.
#include <CLI/CLI.hpp>
#include <nats/nats.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

struct Settings {
    std::string Url = "nats://127.0.0.1:4222";
    std::string Subject = "tesmora.>";
    std::string Stream;     // replay from this stream
    std::string Since;      // with Stream: "all" or UTC "YYYY-MM-DDTHH:MM:SS"
    long Count = 0;         // stop after this many messages; 0: never
    double IdleSeconds = 0; // stop after this long without a message; 0: never
};

// Nanoseconds since the epoch of a UTC "YYYY-MM-DDTHH:MM:SS", or -1.
int64_t ParseUtc(const std::string& text) {
    std::tm parts{};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &rest) < 6) {
        return -1;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const time_t seconds = timegm(&parts);
    return seconds < 0 ? -1 : int64_t(seconds) * 1000000000LL;
}

int Fail(const char* what, natsStatus status) {
    std::fprintf(stderr, "tesmora-nats-tail: %s: %s\n", what, natsStatus_GetText(status));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Prints the messages of a NATS subject pattern as lines, live or replayed from a JetStream "
                 "stream.",
                 "tesmora-nats-tail"};
    Settings settings;
    app.add_option("subject", settings.Subject, "subject pattern")->capture_default_str();
    app.add_option("--server", settings.Url, "NATS server")->capture_default_str();
    app.add_option("--stream", settings.Stream, "replay this JetStream stream instead of listening live");
    app.add_option("--since", settings.Since,
                   "with --stream: 'all' (the default) or a UTC time YYYY-MM-DDTHH:MM:SS to start from")
        ->needs("--stream");
    app.add_option("--count", settings.Count, "stop after this many messages")->check(CLI::NonNegativeNumber);
    app.add_option("--idle", settings.IdleSeconds, "stop after this many seconds without a message")
        ->check(CLI::NonNegativeNumber);
    CLI11_PARSE(app, argc, argv);

    int64_t startTime = 0;
    if (!settings.Since.empty() && settings.Since != "all") {
        startTime = ParseUtc(settings.Since);
        if (startTime < 0) {
            std::fprintf(stderr, "tesmora-nats-tail: --since wants 'all' or YYYY-MM-DDTHH:MM:SS (UTC)\n");
            return 2;
        }
    }

    natsConnection* connection = nullptr;
    natsStatus status = natsConnection_ConnectTo(&connection, settings.Url.c_str());
    if (status != NATS_OK) {
        return Fail(settings.Url.c_str(), status);
    }
    natsSubscription* subscription = nullptr;
    jsCtx* js = nullptr;
    if (settings.Stream.empty()) {
        status = natsConnection_SubscribeSync(&subscription, connection, settings.Subject.c_str());
    } else {
        status = natsConnection_JetStream(&js, connection, nullptr);
        if (status == NATS_OK) {
            jsSubOptions options;
            jsSubOptions_Init(&options);
            options.Stream = settings.Stream.c_str();
            options.Ordered = true; // in order, no acknowledgements, a consumer of its own
            options.Config.DeliverPolicy = startTime > 0 ? js_DeliverByStartTime : js_DeliverAll;
            options.Config.OptStartTime = startTime;
            jsErrCode code = static_cast<jsErrCode>(0);
            status = js_SubscribeSync(&subscription, js, settings.Subject.c_str(), nullptr, &options, &code);
        }
    }
    if (status != NATS_OK) {
        natsConnection_Destroy(connection);
        return Fail("subscribe", status);
    }
    // Ready: a caller waiting for the subscription can start publishing.
    std::fprintf(stderr, "tesmora-nats-tail: listening on %s\n", settings.Subject.c_str());

    long printed = 0;
    const int64_t wait = settings.IdleSeconds > 0 ? int64_t(settings.IdleSeconds * 1000) : 1000;
    int result = 0;
    while (settings.Count == 0 || printed < settings.Count) {
        natsMsg* message = nullptr;
        status = natsSubscription_NextMsg(&message, subscription, wait);
        if (status == NATS_TIMEOUT) {
            if (settings.IdleSeconds > 0) {
                result = settings.Count > 0 ? 1 : 0; // fewer than asked for
                break;
            }
            continue;
        }
        if (status != NATS_OK) {
            result = Fail("receive", status);
            break;
        }
        std::printf("%s %.*s\n", natsMsg_GetSubject(message), natsMsg_GetDataLength(message),
                    natsMsg_GetData(message));
        std::fflush(stdout);
        natsMsg_Destroy(message);
        ++printed;
    }
    natsSubscription_Destroy(subscription);
    jsCtx_Destroy(js);
    natsConnection_Destroy(connection);
    nats_Close();
    return result;
}
