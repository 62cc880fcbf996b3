// The socket calls of the plug-in's transfer and of the logging service, one form for POSIX
// and Windows (SocketsPosix.cpp, SocketsWindows.cpp). Errors are the system's codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yund_sockets {

// A descriptor on POSIX, a SOCKET on Windows; both fit.
using Handle = std::intptr_t;
constexpr Handle kNone = -1;

// The code of the calling thread's last failed call, and its text (as strerror gives it:
// one line without a final full stop).
int lastError();
std::string errorText(int error);

// Starts connecting a non-blocking stream socket to host:port (IPv4). On return `error` is 0
// when connected, connectPending(error) while under way, else why it failed (-1: unknown host).
Handle startConnect(const std::string& host, int32_t port, int& error);
bool connectPending(int error);
// The error a pending connect ended with (0 when it succeeded).
int connectError(Handle socket);
// A non-blocking call that found nothing to do now.
bool wouldBlock(int error);
// Waits until the socket is readable (or writable): 1 ready, 0 after the time-out, -1 error.
int waitFor(Handle socket, bool writable, int milliseconds);
// Without SIGPIPE: the bytes sent, or -1 (a signal's interruption is retried).
int64_t sendSome(Handle socket, const char* data, std::size_t size);
// The bytes received, 0 at the end, or -1 (a signal's interruption is retried).
int64_t receiveSome(Handle socket, char* data, std::size_t size);
void close(Handle socket);
// Ends what this side sends; the peer reads the end once it has read the rest.
void shutdownSending(Handle socket);

// A socket bound to 127.0.0.1:port (0: one from the system), its port written back; throws
// "bind 127.0.0.1:<port>: <reason>".
Handle boundLoopback(uint16_t& port);
bool listen(Handle socket);
Handle accept(Handle listener);
// Two connected stream sockets; false when the system gave none.
bool connectedPair(Handle& first, Handle& second);
// Closing then resets the connection instead of ending it.
void resetOnClose(Handle socket);
// False where resetOnClose has no effect: Wine ends such connections gracefully.
bool resetReachesPeer();
// Waits until one of the sockets is readable: bit 1 the first, bit 2 the second, -1 on an error.
int waitEitherReadable(Handle first, Handle second);

}  // namespace yund_sockets
