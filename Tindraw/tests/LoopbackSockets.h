// The socket calls of the loopback broker and of the tests' connected pairs,
// one form for POSIX and Windows (LoopbackSocketsPosix.cpp, LoopbackSocketsWindows.cpp).
#ifndef TINDRAW_TESTS_LOOPBACK_SOCKETS_H
#define TINDRAW_TESTS_LOOPBACK_SOCKETS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "jms_socket.h"

namespace loopback {

using Socket = jms_socket;

// A stream socket bound to ip with a port from the system; throws when it cannot be had.
Socket boundSocket(const std::string& ip, uint16_t& port);
bool listenOn(Socket socket);
// kNoSocket when nothing could be accepted.
Socket acceptConnection(Socket listener);
void closeSocket(Socket socket);
// Two connected stream sockets; false when the system gave none.
bool connectedPair(Socket& first, Socket& second);
void setReceiveWindow(Socket socket, int bytes);
void setSendWindow(Socket socket, int bytes);
// Closing then resets the connection instead of ending it.
void resetOnClose(Socket socket);
// False where resetOnClose has no effect: Wine ends such connections gracefully.
bool resetReachesPeer();
// Sends the text without raising SIGPIPE: the bytes sent, or -1.
int64_t sendText(Socket socket, const char* text);
// Waits until one of the sockets is readable: bit 1 the first, bit 2 the second,
// 0 after the time-out, -1 on an error.
int waitReadable(Socket first, Socket second, int milliseconds);

}  // namespace loopback

#endif
