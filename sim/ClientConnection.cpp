/*
 * Gathers each FTD request package into one flat buffer as the parser reports it, then hands the
 * whole package to the subclass's HandleRequest. OnReceiveFields clears the buffer, each
 * OnFieldData appends to it, and OnPackageEnd dispatches, so fields of two packages never mix.
 * Answers are numbered per series, encoded and written through the session only while it still
 * exists.
 */
#include "sim/ClientConnection.h"

#include "sim/Trace.h"

#include "FTD/FTDProtocol.h"

#include <exception>

namespace Tesmora {
namespace Sim {

ClientConnection::ClientConnection(FrontHub& hub, std::weak_ptr<NetApi::ISession> session)
    : Hub(hub), Session(std::move(session)) {
    Decompress = true;
}

void ClientConnection::OnFatalError(int code) {
    // The error is only logged; the connection stays open and the parser goes on with later data.
    Trace("malformed data from a client (FTD error %d); waiting for the next frame", code);
}

void ClientConnection::OnHeartbeat() {
    // The session is held weakly: once it is gone, lock yields null and the keep-alive is skipped.
    if (auto session = Session.lock()) {
        session->Send(FTD::KeepAliveFrame, sizeof FTD::KeepAliveFrame);
    }
}

void ClientConnection::OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t,
                                       uint16_t) {
    RequestSeries = series;
    RequestTransID = transID;
    RequestReqID = reqID;
    Fields.clear();
    Bytes.clear();
}

void ClientConnection::OnFieldData(uint16_t fid, const FTD::FTDFieldInfo&, const char* data, size_t length) {
    // Fields are kept as offsets, not pointers, because Bytes may reallocate as later fields are
    // appended.
    Fields.push_back(Field{fid, Bytes.size(), length});
    Bytes.insert(Bytes.end(), data, data + length);
}

void ClientConnection::OnPackageEnd(bool, bool) {
    try {
        HandleRequest();
    } catch (const std::exception& e) {
        // Exceptions stop here, logged with the request's transaction ID, so one bad request does
        // not end the worker thread.
        Trace("request 0x%04X failed: %s", unsigned(RequestTransID), e.what());
    } catch (...) {
        Trace("request 0x%04X failed", unsigned(RequestTransID));
    }
}

const char* ClientConnection::FirstField(uint16_t fid, size_t& length) const {
    // With repeated identifiers, the earliest received field wins.
    for (const Field& field : Fields) {
        if (field.Fid == fid) {
            length = field.Length;
            return Bytes.data() + field.Offset;
        }
    }
    length = 0;
    return nullptr;
}

FTD::FTDPackage ClientConnection::NewPackage(uint32_t transID, uint16_t series, uint32_t reqID) {
    // Series 0 to 4 each have their own counter, and any higher series shares slot 0. The first
    // answer on series 2 gets counter 101, and one on series 7 advances series 0's counter.
    FTD::FTDPackage package;
    package.Series = series;
    package.TransID = transID;
    package.ReqID = reqID;
    package.Counter = ++Counters[series < 5 ? series : 0];
    return package;
}

void ClientConnection::Send(FTD::FTDPackage& package, bool last) {
    // A package that fails to encode is dropped after a trace; nothing is sent.
    if (!package.Encode(last)) {
        Trace("answer 0x%04X cannot be encoded", unsigned(package.TransID));
        return;
    }
    // The output is cleared after sending so the same package object can be encoded again for a
    // further frame.
    SendBytes(package.Output.Data(), package.Output.Size());
    package.Output.Clear();
}

void ClientConnection::Disconnect() {
    if (auto session = Session.lock()) {
        session->Close();
    }
}

void ClientConnection::SendBytes(const unsigned char* data, size_t length) {
    if (auto session = Session.lock()) {
        session->Send(data, length);
    }
}

} // namespace Sim
} // namespace Tesmora
