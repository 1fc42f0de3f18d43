#pragma once

#include <exception>
#include <string>

namespace Tesmora {
namespace NetApi {

// Runs a user handler so that what it throws cannot leave a socket half
// handled: true when it returned, false with the exception's text when it threw.
template <class Handler> bool CallHandler(Handler&& handler, std::string& failure) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    return false;
}

// For the last word on a connection (error, close): there is nobody left to
// tell that the handler failed.
template <class Handler> void CallLastHandler(Handler&& handler) noexcept {
    std::string ignored;
    CallHandler(handler, ignored);
}

} // namespace NetApi
} // namespace Tesmora
