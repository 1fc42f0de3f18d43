/*
 * Carries one TCP connection over asio, whether accepted by a server (Attach) or opened as a
 * client (PrepareConnect, then Connect). Reads run in a loop: each completed read calls the
 * receive handler or Filter, then starts the next read, with an optional idle timer beside it. Any
 * thread may call Send. It appends to Pending under SendMutex and posts WriteNext once per burst;
 * HandleWrite then alternates with WriteInFlight or WriteNext until Pending is empty. SendMutex
 * guards the send state (Pending, UnsentBytes, Writing, SendShut, Descriptor), and PostMutex with
 * Detached stops posts once Finalize has run.
 */
#include "NetApi/TCPSession.h"

#include "NetApi/HandlerCall.h"
#include "NetApi/ThreadData.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>

#include <cerrno>
#include <sys/socket.h>
#include <sys/types.h>

namespace Tesmora {
namespace NetApi {

namespace {

// The buffers of one gathered write, by reference: the write operation copies
// this view, not a list of buffers.
struct BufferView {
    // A half-open range [First, Last) into the session's Gather array; begin and end let asio
    // treat it as a buffer sequence.
    const asio::const_buffer* First;
    const asio::const_buffer* Last;
    const asio::const_buffer* begin() const { return First; }
    const asio::const_buffer* end() const { return Last; }
};

} // namespace

// The post happens with PostMutex held, so once Finalize has set Detached, no handler can reach
// Context afterwards. Callers here ignore a false result.
template <class Handler> bool TCPSession::PostToWorker(Handler&& handler) {
    std::lock_guard<std::mutex> guard(PostMutex);
    if (Detached || Context == nullptr) {
        return false;
    }
    asio::post(*Context, std::forward<Handler>(handler));
    return true;
}

// Finalize clears Worker, so a finalized session does not touch its ThreadData here.
TCPSession::~TCPSession() {
    if (ThreadData* worker = Worker.load()) {
        worker->SessionCount.fetch_sub(1);
    }
}

// Any earlier socket is closed before it is replaced. If remote_endpoint fails, the session stores
// a default-constructed endpoint.
void TCPSession::Attach(ThreadData* worker, asio::ip::tcp::socket&& socket) {
    Context = &worker->IoContext;
    Worker.store(worker);
    if (Socket) {
        std::error_code ignored;
        Socket->close(ignored);
    }
    Socket = std::make_unique<asio::ip::tcp::socket>(std::move(socket));
    std::error_code error;
    // Small frames (ticks, returns) must leave at once, not wait for Nagle's acknowledgement.
    Socket->set_option(asio::ip::tcp::no_delay(true), error);
    // Published only after the option is set, so direct sends never see a half-prepared socket.
    PublishDescriptor();
    const auto endpoint = Socket->remote_endpoint(error);
    std::lock_guard<std::mutex> guard(EndpointMutex);
    RemoteEndpoint = error ? asio::ip::tcp::endpoint() : endpoint;
}

void TCPSession::PrepareConnect(asio::io_context& context) {
    Context = &context;
    Socket = std::make_unique<asio::ip::tcp::socket>(context);
}

bool TCPSession::Connect(const std::string& host, int port) {
    if (!Socket) {
        return false;
    }
    // The port is masked to 16 bits: 65537 becomes 1.
    const unsigned short port16 = static_cast<unsigned short>(port & 0xFFFF);
    asio::ip::tcp::resolver resolver(*Context);
    const auto endpoints = resolver.resolve(host, std::to_string(port16)); // throws std::system_error
    auto self = Self();
    // Only the first resolved endpoint is tried; the captured self keeps the session alive until
    // the completion runs.
    Socket->async_connect(*endpoints.begin(), [self, host, port16](const std::error_code& error) {
        self->HandleConnect(host, port16, error);
    });
    return true;
}

// On failure Connected stays false, so no OnClose follows the OnConnect(false) and OnError pair.
void TCPSession::HandleConnect(const std::string& host, unsigned short port, const std::error_code& error) {
    if (error) {
        CallLastHandler([&] { OnConnect(false, host, port); });
        CallLastHandler(
            [&] { OnError(error.value(), "TCPSession HandleConnect Error: " + error.message()); });
        return;
    }
    {
        std::error_code ignored;
        Socket->set_option(asio::ip::tcp::no_delay(true), ignored);
        PublishDescriptor();
        const auto endpoint = Socket->remote_endpoint(ignored);
        std::lock_guard<std::mutex> guard(EndpointMutex);
        RemoteEndpoint = endpoint;
    }
    {
        std::lock_guard<std::mutex> guard(SendMutex);
        // A session whose earlier connection shut sending may send again on this one.
        SendShut = false;
    }
    // Set before OnConnect, so a Send made from inside the handler is not dropped.
    Connected.store(true);
    std::string failure;
    if (!CallHandler([&] { OnConnect(true, host, port); }, failure)) {
        AbortAfterHandlerFailure(failure);
        return;
    }
    Read();
}

void TCPSession::Close() {
    if (!Connected.load()) {
        return;
    }
    // Dropping the queue happens at once on the calling thread; only the socket work waits for the
    // worker.
    ShutSending();
    // Socket operations stay on the worker; from the worker itself this runs inline.
    {
        std::lock_guard<std::mutex> guard(PostMutex);
        if (Detached || Context == nullptr) {
            return;
        }
        // From the worker itself, posting would just delay the shutdown, so it runs inline below.
        if (!Context->get_executor().running_in_this_thread()) {
            auto self = Self();
            asio::post(*Context, [self] { self->ShutdownSocket(); });
            return;
        }
    }
    ShutdownSocket();
}

size_t TCPSession::GetQueuedBytes() {
    std::lock_guard<std::mutex> guard(SendMutex);
    return UnsentBytes;
}

void TCPSession::ShutSending() {
    std::lock_guard<std::mutex> guard(SendMutex);
    ShutSendingLocked();
}

void TCPSession::ShutSendingLocked() {
    SendShut = true;
    // Only the pending bytes leave the count; bytes already in flight leave it in HandleWrite.
    UnsentBytes -= Pending.Bytes();
    Pending.Clear();
}

void TCPSession::Abort(int code, const std::string& message) {
    CallLastHandler([&] { OnError(code, message); });
    EndSession();
}

void TCPSession::EndSession() {
    ShutdownSocket();
    // The exchange makes OnClose fire once, even if a read failure and Finalize both get here.
    if (Connected.exchange(false)) {
        CallLastHandler([&] { OnClose(); });
    }
}

void TCPSession::AbortAfterHandlerFailure(const std::string& failure) {
    Abort(ECONNABORTED, "TCPSession Handler Error: " + failure);
}

void TCPSession::PublishDescriptor() {
    std::lock_guard<std::mutex> guard(SendMutex);
    Descriptor = Socket && Socket->is_open() ? Socket->native_handle() : -1;
}

void TCPSession::ShutdownSocket() {
    {
        // No sender may write to a descriptor that is about to be closed and
        // reused, nor queue what would never be written.
        std::lock_guard<std::mutex> guard(SendMutex);
        // Cleared under SendMutex before the close, so a concurrent direct send cannot write to a
        // reused descriptor.
        Descriptor = -1;
        ShutSendingLocked();
    }
    if (Socket && Socket->is_open()) {
        std::error_code ignored;
        Socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        Socket->close(ignored);
    }
    if (IdleTimer) {
        IdleTimer->cancel();
    }
}

void TCPSession::GetRemoteEndpoint(std::string& address, unsigned short& port) {
    std::lock_guard<std::mutex> guard(EndpointMutex);
    address = RemoteEndpoint.address().to_string();
    port = RemoteEndpoint.port();
}

void TCPSession::SetBufferSize(int size) {
    if (size > 0) {
        BufferSize.store(size);
    }
}

void TCPSession::Read() {
    auto self = Self();
    if (!Socket) {
        return;
    }
    // The timer is created once, by the first Read after connecting with a nonzero timeout.
    if (!IdleTimer && IdleTimeout.load() > 0 && Socket->is_open()) {
        IdleTimer = std::make_unique<asio::steady_timer>(*Context);
        LastReceive = std::chrono::steady_clock::now();
        ArmIdleTimer(std::chrono::milliseconds(IdleTimeout.load()));
    }
    const size_t size = size_t(BufferSize.load());
    // The buffer only grows. With capacity 8000 and size 2000, the 8000-byte buffer is kept and a
    // read takes at most 2000.
    if (ReceiveCapacity < size) {
        ReceiveBuffer = std::make_unique<unsigned char[]>(size);
        ReceiveCapacity = size;
    }
    Socket->async_read_some(
        asio::buffer(ReceiveBuffer.get(), size),
        [self](const std::error_code& error, size_t bytes) { self->HandleRead(error, bytes); });
}

void TCPSession::ArmIdleTimer(std::chrono::steady_clock::duration wait) {
    auto self = Self();
    IdleTimer->expires_after(wait);
    IdleTimer->async_wait([self](const std::error_code& error) { self->HandleIdleTimer(error); });
}

// Re-armed for what is left of the timeout since the last bytes; a session
// whose peer stayed silent all that time is closed as a failure.
void TCPSession::HandleIdleTimer(const std::error_code& error) {
    // An error here includes the cancel issued by ShutdownSocket.
    if (error || !Connected.load() || !Socket || !Socket->is_open()) {
        return;
    }
    const auto timeout = std::chrono::milliseconds(IdleTimeout.load());
    const auto silent = std::chrono::steady_clock::now() - LastReceive;
    // With a 30000 ms timeout and 12000 ms of silence, the timer is re-armed for 18000 ms.
    if (silent < timeout) {
        ArmIdleTimer(timeout - silent);
        return;
    }
    CallLastHandler([&] {
        OnError(ETIMEDOUT,
                "TCPSession Idle Error: nothing received for " + std::to_string(timeout.count()) + " ms");
    });
    // Closing the socket fails the pending read, and HandleRead then ends the session and raises
    // OnClose.
    ShutdownSocket();
}

void TCPSession::HandleRead(const std::error_code& error, size_t bytes) {
    // Any error, end of stream included, ends the session. The next read starts only after the
    // handler returns, so receives never overlap.
    if (!error) {
        LastReceive = std::chrono::steady_clock::now();
        std::string failure;
        const bool handled = CallHandler(
            [&] {
                if (Filter) {
                    Filter->FilterReceive(ReceiveBuffer.get(), bytes, this);
                } else {
                    OnReceive(ReceiveBuffer.get(), bytes);
                }
            },
            failure);
        if (!handled) {
            AbortAfterHandlerFailure(failure);
            return;
        }
        Read();
        return;
    }
    EndSession();
}

void TCPSession::Send(const unsigned char* data, size_t length) {
    if (!Connected.load() || length == 0) {
        return;
    }
    bool startWriting = false;
    bool overflow = false;
    size_t written = 0;
    {
        std::lock_guard<std::mutex> guard(SendMutex);
        if (SendShut) {
            return;
        }
        // Nothing queued and no write under way: try the kernel at once from this
        // thread, which saves the hand-over to the worker.
        if (DirectSend.load() && !Writing && Descriptor >= 0) {
            // MSG_DONTWAIT keeps the caller from blocking, and MSG_NOSIGNAL keeps a closed peer
            // from raising SIGPIPE. A result of 0 or less leaves the whole message for the queue.
            const ssize_t sent = ::send(Descriptor, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent > 0) {
                written = size_t(sent);
            }
        }
        // If the kernel takes 6000 of 10000 bytes, the other 4000 are queued.
        const size_t rest = length - written;
        if (rest == 0) {
            // Done; only the notification is left for the worker.
        } else if (UnsentBytes + rest > SendQueueLimit.load()) {
            SendShut = true;
            overflow = true;
        } else {
            Pending.Append(data + written, rest);
            UnsentBytes += rest;
            // Writing makes sure that only one WriteNext is posted per burst of sends.
            if (!Writing) {
                Writing = true;
                startWriting = true;
            }
        }
    }
    // The reference to itself is taken only for a hand-over: a send the kernel
    // took whole costs no atomic pair.
    if (written > 0 && SentHandler) {
        PostToWorker([self = Self(), written] {
            std::string failure;
            if (!CallHandler([&] { self->OnSent(written); }, failure)) {
                self->AbortAfterHandlerFailure(failure);
            }
        });
    }
    if (overflow) {
        PostToWorker([self = Self()] {
            CallLastHandler(
                [&] { self->OnError(ENOBUFS, "TCPSession Send Error: send queue limit exceeded"); });
            self->ShutdownSocket();
        });
    } else if (startWriting) {
        PostToWorker([self = Self()] { self->WriteNext(); });
    }
}

void TCPSession::WriteNext() {
    {
        std::lock_guard<std::mutex> guard(SendMutex);
        if (Pending.Empty() || SendShut || !Socket || !Socket->is_open()) {
            Writing = false;
            return;
        }
        // At most MaxBlocksPerWrite blocks move to InFlight, which only the worker touches, so the
        // write itself needs no lock.
        Pending.TakeForWrite(InFlight, MaxBlocksPerWrite);
    }
    InFlightOffset = 0;
    WriteInFlight();
}

// Writes what is left of the gathered buffers. Written bytes leave the unsent
// count as soon as the kernel takes them, so the bound follows the peer closely.
void TCPSession::WriteInFlight() {
    size_t count = 0;
    for (const auto& block : InFlight) {
        Gather[count++] = asio::const_buffer(block.Data.get(), block.Used);
    }
    // Skips the bytes of the front block already written by an earlier partial write.
    Gather[0] += InFlightOffset;
    Socket->async_write_some(
        BufferView{Gather.data(), Gather.data() + count},
        [self = Self()](const std::error_code& error, size_t bytes) { self->HandleWrite(error, bytes); });
}

void TCPSession::HandleWrite(const std::error_code& error, size_t bytes) {
    if (error) {
        // Everything queued is dropped and sending is shut, so later Sends return at once.
        InFlight.clear();
        {
            std::lock_guard<std::mutex> guard(SendMutex);
            Pending.Clear();
            UnsentBytes = 0;
            SendShut = true;
            Writing = false;
        }
        // A write cut off by our own Close (or the queue bound) is no failure to report.
        if (error != asio::error::operation_aborted && Socket && Socket->is_open()) {
            CallLastHandler(
                [&] { OnError(error.value(), "TCPSession HandleWrite Error: " + error.message()); });
        }
        return;
    }
    const size_t written = bytes;
    {
        std::lock_guard<std::mutex> guard(SendMutex);
        // Blocks of 65536 and 1000 used bytes and a completion of 66000 bytes: the first block is
        // recycled, and 464 bytes of the second are recorded in InFlightOffset.
        UnsentBytes -= written;
        while (bytes > 0) {
            const size_t rest = InFlight.front().Used - InFlightOffset;
            if (bytes < rest) {
                InFlightOffset += bytes;
                break;
            }
            bytes -= rest;
            Pending.Recycle(std::move(InFlight.front()));
            InFlight.pop_front();
            InFlightOffset = 0;
        }
    }
    std::string failure;
    if (!CallHandler([&] { OnSent(written); }, failure)) {
        InFlight.clear();
        {
            std::lock_guard<std::mutex> guard(SendMutex);
            Writing = false;
        }
        AbortAfterHandlerFailure(failure);
        return;
    }
    // OnSent may have closed or aborted the session, so writing stops here.
    if (!Socket->is_open()) {
        InFlight.clear();
        std::lock_guard<std::mutex> guard(SendMutex);
        Writing = false;
    } else if (!InFlight.empty()) {
        WriteInFlight();
    } else {
        WriteNext();
    }
}

void TCPSession::Finalize() {
    {
        std::lock_guard<std::mutex> guard(PostMutex);
        // Set first: from here on no post can reach a context that the server may be destroying.
        Detached = true;
    }
    {
        std::lock_guard<std::mutex> guard(SendMutex);
        Descriptor = -1;
    }
    if (Socket) {
        std::error_code ignored;
        Socket->close(ignored);
        Socket.reset();
    }
    Worker.store(nullptr);
    IdleTimer.reset();
    ReceiveBuffer.reset();
    ReceiveCapacity = 0;
    InFlight.clear();
    {
        std::lock_guard<std::mutex> guard(SendMutex);
        Pending.Clear();
        UnsentBytes = 0;
        SendShut = true;
    }
    // Raises OnClose only if no earlier end of the session already did.
    if (Connected.exchange(false)) {
        CallLastHandler([&] { OnClose(); });
    }
}

} // namespace NetApi
} // namespace Tesmora
