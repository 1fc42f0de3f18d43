#pragma once

#include "FTD/FTDPackage.h"
#include "FTD/FTDParser.h"
#include "FTD/ProxyAccess.h"
#include "FTD/WireRecords.h"
#include "NetApi/ISession.h"

#include <cstdint>
#include <string>

namespace Tesmora {
namespace FTD {

// The ErrorID of a proxy's answer to a request it does not serve (docs/wire.md).
constexpr int NotServedErrorID = 10001;
// The ErrorID of a request the users file does not allow: before a login
// ("ErrNotLoggedIn"), an authentication with another AppID ("ErrAppID"), an
// order for an investor the user may not act for ("ErrInvestorID").
constexpr int NotAllowedErrorID = 10003;
// A refused login, as fronts refuse a bad password.
constexpr int BadLoginErrorID = 3;

// What both proxy sessions share: the network session they answer through,
// the header values of the package being decoded, the keep-alive reply, the
// trace lines, the answer to a request neither serves, and who may log in. Parser callbacks run on the
// network session's worker thread; Transmit may run on any thread.
class FTDProxySession : public FTDParser {
public:
    // Clients of the CTP API compress what they send, as fronts do.
    // `access` is the proxy server's and outlives the session.
    FTDProxySession(NetApi::ISession* netSession, ProxyAccess& access)
        : NetSession(netSession), Access(access) {
        Decompress = true;
    }

    // The network session's error handler: the message is not shown.
    void OnNetError(int code, const std::string& message);

    void OnFatalError(int code) override;
    void OnHeartbeat() override;
    void OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                         uint16_t fieldCount) override;
    void OnPackageEnd(bool headerByte1Is3, bool isLast) override;

    // The connection ended and the server let go of the session; on the thread
    // that removed it, with no lock of the server held.
    virtual void OnSessionEnd() {}

protected:
    // The derived session's OnFieldData tells whether it served the field. A
    // package none of whose fields was served is answered at its end on the
    // request's answer transaction (its own plus one) and in its series:
    // RspInfo alone, with NotServedErrorID and "ErrNotServed" and the name of
    // its first field, else its transID in hex. A package that could not be
    // decoded never ends, and gets nothing.
    void NoteField(const FTDFieldInfo& info, bool served);
    // The counter of that answer.
    virtual uint32_t NotServedCounter() { return 0; }
    // The package being decoded is answered at its end with RspInfo alone,
    // on its answer transaction, with the error.
    void RefusePackage(int errorID, const char* message);

    // With a users file, a client that has not logged in may only
    // authenticate and log in: true when the field is refused for that (the
    // package is answered at its end with "ErrNotLoggedIn").
    bool RefusedBeforeLogin(uint16_t fid);
    // With a users file: whether the login's user, password and broker match,
    // and the session did not fail a login in the last second. User is the
    // user logged in afterwards (null without a users file).
    bool AdmitLogin(const ReqUserLoginField& login);
    // The RspInfo of a refused login: the front's error 3 and its GBK text.
    static RspInfoField BadLoginInfo();
    // A logout: the client logs in again before anything but a login; the
    // answer's record echoes the request's broker and user.
    UserLogoutField LogOut(const char* data, size_t length);

    // Encodes the package (marked last unless told otherwise) and hands its
    // frames to the session's filter, or to the session. False when the
    // package has no wire form; nothing is sent then.
    bool Transmit(FTDPackage& package, bool last = true);
    void TransmitBytes(const unsigned char* data, size_t length);
    static void TraceField(uint16_t fid, const FTDFieldInfo& info);

    // Not owned: the accepted network session, which outlives every use here
    // (its handlers own this session).
    NetApi::ISession* const NetSession;
    // Of the package being decoded; worker thread only.
    uint16_t CurrentSeries = 0;
    uint32_t CurrentTransID = 0;
    uint32_t CurrentReqID = 0;
    // Not owned: the proxy server's.
    ProxyAccess& Access;
    // Worker thread only: the user the client logged in as (with a users
    // file), and when its last login was refused.
    const ProxyUser* User = nullptr;
    bool LoginRefused = false;
    ProxyAccess::Clock::time_point LoginRefusedAt;
    bool Served = false;
    int PackageErrorID = 0; // set: the package is refused with it
    const char* PackageError = "";
    size_t FieldsSeen = 0;
    std::string FirstField;
};

} // namespace FTD
} // namespace Tesmora
