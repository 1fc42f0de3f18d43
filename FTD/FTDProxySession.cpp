/*
 * Keeps the per-package bookkeeping that both proxy sessions rely on. OnReceiveFields resets it at
 * each package header, and the derived OnFieldData reports every field through NoteField or
 * RefusePackage. OnPackageEnd then sends one RspInfo answer when the package was refused or
 * nothing in it was served. The file also refuses requests made before a login under the proxy's
 * access rules, slows repeated failed logins, and answers heartbeats with the keep-alive frame.
 * Every outgoing byte goes through the network session's filter when one is set.
 */
#include "FTD/FTDProxySession.h"

#include "FTD/CTPFields.h"
#include "FTD/FTDLoginRecords.h"
#include "FTD/FTDProtocol.h"
#include "Utils/FieldText.h"

#include <cstdio>
#include <cstring>

namespace Tesmora {
namespace FTD {

void FTDProxySession::OnNetError(int code, const std::string&) {
    std::printf("* OnError: %d\n", code);
}

void FTDProxySession::OnFatalError(int) {
    std::printf("* OnFatalError\n");
}

void FTDProxySession::OnHeartbeat() {
    std::printf("* OnHeartbeat\n");
    TransmitBytes(KeepAliveFrame, sizeof KeepAliveFrame);
}

void FTDProxySession::OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                                      uint16_t) {
    CurrentSeries = series;
    CurrentTransID = transID;
    CurrentReqID = reqID;
    // Reset here because OnPackageEnd reads them; a value left from the previous package would
    // answer or silence this one wrongly.
    Served = false;
    PackageErrorID = 0;
    FieldsSeen = 0;
    FirstField.clear();
    std::printf("* OnReceiveFields: series=%u, transID=%u, reqID=%u, counter=%u\n", unsigned(series),
                unsigned(transID), unsigned(reqID), unsigned(counter));
}

void FTDProxySession::NoteField(const FTDFieldInfo& info, bool served) {
    if (FieldsSeen++ == 0) {
        FirstField = info.Name;
    }
    Served = Served || served;
}

void FTDProxySession::RefusePackage(int errorID, const char* message) {
    PackageErrorID = errorID;
    PackageError = message;
}

bool FTDProxySession::RefusedBeforeLogin(uint16_t fid) {
    // Anything passes when logins are not checked or a user is logged in; otherwise only the
    // login, authentication and dissemination fields pass.
    const bool allowed = !Access.ChecksLogins() || User != nullptr || fid == Fid::ReqUserLogin ||
                         fid == Fid::ReqAuthenticate ||
                         fid == Fid::Dissemination; // part of the login package
    if (!allowed) {
        RefusePackage(NotAllowedErrorID, "ErrNotLoggedIn");
    }
    return !allowed;
}

bool FTDProxySession::AdmitLogin(const ReqUserLoginField& login) {
    // Cleared first, so a failed login also logs out a session that was logged in.
    User = nullptr;
    if (!Access.ChecksLogins()) {
        return true;
    }
    const ProxyAccess::Clock::time_point now = Access.Now();
    // A client that just failed waits a second before it may try again.
    if (LoginRefused && now - LoginRefusedAt < std::chrono::seconds(1)) {
        // A retry inside the second is refused without checking the password and restarts the
        // wait: tries at 0.0s (failed), 0.6s and 1.2s are all refused, the last two unchecked.
        LoginRefusedAt = now;
        return false;
    }
    std::string address;
    unsigned short port = 0;
    NetSession->GetRemoteEndpoint(address, port);
    User = Access.Login(address, Utils::FieldText(login.UserID), Utils::FieldText(login.Password),
                        Utils::FieldText(login.BrokerID));
    LoginRefused = User == nullptr;
    LoginRefusedAt = now;
    return User != nullptr;
}

UserLogoutField FTDProxySession::LogOut(const char* data, size_t length) {
    User = nullptr;
    const UserLogoutField request = UserLogoutLayout().Decode(data, length);
    UserLogoutField answer{};
    std::memcpy(answer.BrokerID, request.BrokerID, sizeof answer.BrokerID);
    std::memcpy(answer.UserID, request.UserID, sizeof answer.UserID);
    return answer;
}

RspInfoField FTDProxySession::BadLoginInfo() {
    RspInfoField info{};
    info.ErrorID = BadLoginErrorID;
    Utils::CopyText(info.ErrorMsg, "CTP:\xb2\xbb\xba\xcf\xb7\xa8\xb5\xc4\xb5\xc7\xc2\xbc"); // illegal login
    return info;
}

void FTDProxySession::OnPackageEnd(bool, bool) {
    std::string message;
    if (PackageErrorID != 0) {
        message = PackageError;
    } else if (!Served) {
        message = FirstField;
        // Example: a package whose only field is Undefined, with transID 4097, is answered
        // "ErrNotServed 0x1001" on transID 4098.
        if (FieldsSeen == 0 || message == "Undefined") {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%04X", unsigned(CurrentTransID));
            message = hex;
        }
        message = "ErrNotServed " + message;
    } else {
        return;
    }
    RspInfoField info{};
    info.ErrorID = PackageErrorID != 0 ? PackageErrorID : NotServedErrorID;
    Utils::CopyText(info.ErrorMsg, message);
    FTDPackage answer;
    answer.Series = CurrentSeries;
    answer.TransID = CurrentTransID + 1;
    answer.ReqID = CurrentReqID;
    // The counter comes from the derived session, so the refusal follows that session's own
    // numbering of the series.
    answer.Counter = NotServedCounter();
    answer.AddRecord(RspInfoFid, RspInfoLayout(), info);
    Transmit(answer);
}

void FTDProxySession::TraceField(uint16_t fid, const FTDFieldInfo& info) {
    std::printf("* OnFieldData: ID=%u, %s (%s)\n", unsigned(fid), info.Name.c_str(),
                info.Description.c_str());
}

bool FTDProxySession::Transmit(FTDPackage& package, bool last) {
    if (!package.Encode(last)) {
        return false;
    }
    TransmitBytes(package.Output.Data(), package.Output.Size());
    package.Output.Clear();
    return true;
}

void FTDProxySession::TransmitBytes(const unsigned char* data, size_t length) {
    if (NetSession->Filter) {
        NetSession->Filter->FilterSend(data, length, NetSession);
    } else {
        NetSession->Send(data, length);
    }
}

} // namespace FTD
} // namespace Tesmora
