// tesmora-nats-tail: prints the messages of a NATS subject pattern as lines,
// "<subject> <payload>", live or replayed from a JetStream stream. For
// operators, and for the tests.
#include <CLI/CLI.hpp>
#include <nats/nats.h>

#include "NatsSecurity.h"
#include "SubjectTokens.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

struct Settings {
    std::string Url = "nats://127.0.0.1:4222"; // may hold user information: print Printable()
    Tesmora::Apps::NatsSecurity Security;
    std::string Subject = "tesmora.>";
    std::string Stream;     // replay from this stream
    std::string Since;      // with Stream: "all" or UTC "YYYY-MM-DDTHH:MM:SS"
    long Count = 0;         // stop after this many messages; 0: never
    double IdleSeconds = 0; // stop after this long without a message; 0: never

    std::string Printable() const { return Tesmora::Apps::WithoutUserInfo(Url); }
};

// Why a stream cannot be replayed, in words, with what to do; empty when it can.
std::string StreamProblem(jsCtx* js, const Settings& settings, uint64_t& lastSequence) {
    jsStreamInfo* info = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    const natsStatus status = js_GetStreamInfo(&info, js, settings.Stream.c_str(), nullptr, &code);
    if (status == NATS_OK) {
        lastSequence = info->State.LastSeq;
        jsStreamInfo_Destroy(info);
        return std::string();
    }
    if (status == NATS_NO_RESPONDERS) {
        return "the NATS server at " + settings.Printable() +
               " has no JetStream (\"No responders\"), so it keeps no stream: start it with `nats-server "
               "-js`, and let the gateway record with --nats-stream " +
               settings.Stream;
    }
    if (status == NATS_NOT_FOUND) {
        return "there is no stream " + settings.Stream + " on " + settings.Printable() +
               ": the gateway creates it when started with --nats-stream " + settings.Stream;
    }
    return "stream " + settings.Stream + ": " + natsStatus_GetText(status);
}

// Whether a replayed message is the last one the stream held when the tail
// started, or the last it holds now: the end of the recording.
bool EndOfRecording(natsMsg* message, uint64_t lastSequence) {
    jsMsgMetaData* meta = nullptr;
    if (natsMsg_GetMetaData(&meta, message) != NATS_OK) {
        return false;
    }
    const bool end = meta->Sequence.Stream >= lastSequence || meta->NumPending == 0;
    jsMsgMetaData_Destroy(meta);
    return end;
}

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

int Fail(const std::string& what, natsStatus status) {
    std::fprintf(stderr, "tesmora-nats-tail: %s: %s\n", what.c_str(),
                 Tesmora::Apps::NatsFailure(status).c_str());
    return 1;
}

// Connects with the settings' credentials and TLS; 0, or the exit status.
int Connect(const Settings& settings, natsConnection*& connection) {
    natsOptions* options = nullptr;
    natsStatus status = natsOptions_Create(&options);
    if (status == NATS_OK) {
        status = natsOptions_SetURL(options, settings.Url.c_str());
    }
    std::string error;
    if (status == NATS_OK && !Tesmora::Apps::ApplyNatsSecurity(options, settings.Security, error)) {
        std::fprintf(stderr, "tesmora-nats-tail: %s\n", error.c_str());
        natsOptions_Destroy(options);
        return 2;
    }
    if (status == NATS_OK) {
        status = natsConnection_Connect(&connection, options);
    }
    natsOptions_Destroy(options);
    return status == NATS_OK ? 0 : Fail(settings.Printable(), status);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Prints the messages of a NATS subject pattern as lines, live or replayed from a JetStream "
                 "stream.",
                 "tesmora-nats-tail"};
    app.set_version_flag("--version", "tesmora-nats-tail " TESMORA_VERSION);
    Settings settings;
    app.add_option("subject", settings.Subject, "subject pattern")->capture_default_str();
    app.add_option("--server", settings.Url, "NATS server")->capture_default_str();
    Tesmora::Apps::AddNatsSecurityOptions(app, settings.Security, "--");
    app.add_option("--stream", settings.Stream, "replay this JetStream stream instead of listening live");
    app.add_option("--since", settings.Since,
                   "with --stream: 'all' (the default) or a UTC time YYYY-MM-DDTHH:MM:SS to start from")
        ->needs("--stream");
    app.add_option("--count", settings.Count, "stop after this many messages")->check(CLI::NonNegativeNumber);
    app.add_option("--idle", settings.IdleSeconds,
                   "stop after this many seconds without a message; with --stream, also at the end of the "
                   "recording (the last message stored when the tail started)")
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
    const int connected = Connect(settings, connection);
    if (connected != 0) {
        return connected;
    }
    natsStatus status = NATS_OK;
    natsSubscription* subscription = nullptr;
    jsCtx* js = nullptr;
    uint64_t lastSequence = 0; // of the stream when the tail started
    if (settings.Stream.empty()) {
        status = natsConnection_SubscribeSync(&subscription, connection, settings.Subject.c_str());
    } else {
        status = natsConnection_JetStream(&js, connection, nullptr);
        const std::string problem = status == NATS_OK ? StreamProblem(js, settings, lastSequence) : "";
        if (!problem.empty()) {
            std::fprintf(stderr, "tesmora-nats-tail: %s\n", problem.c_str());
            jsCtx_Destroy(js);
            natsConnection_Destroy(connection);
            nats_Close();
            return 1;
        }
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
    // With --idle a replay ends with the recording; an empty one at once.
    const bool replaysOnly = !settings.Stream.empty() && settings.IdleSeconds > 0;
    bool atEnd = replaysOnly && lastSequence == 0;
    while (!atEnd && (settings.Count == 0 || printed < settings.Count)) {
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
        // The IDs in the subject as they are, not as their tokens.
        std::printf("%s %.*s\n", Tesmora::Subjects::DecodeSubject(natsMsg_GetSubject(message)).c_str(),
                    natsMsg_GetDataLength(message), natsMsg_GetData(message));
        std::fflush(stdout);
        atEnd = replaysOnly && EndOfRecording(message, lastSequence);
        natsMsg_Destroy(message);
        ++printed;
    }
    if (atEnd && settings.Count > 0 && printed < settings.Count) {
        result = 1; // the recording held fewer than asked for
    }
    natsSubscription_Destroy(subscription);
    jsCtx_Destroy(js);
    natsConnection_Destroy(connection);
    nats_Close();
    return result;
}
