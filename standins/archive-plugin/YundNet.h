// The stand-in's transfer: each send opens a TCP connection to the current remote
// host and port, sends the item's files and reads one reply line, all within
// `tcp_MaxSendTime`. The protocol is the stand-ins' own:
//
//   client:  "FILE <name> <length>\n" and the file's bytes, for each file; "END\n"
//   host:    one line: a reply word, optionally followed by a blank and a text
//
// "OK" returns; "OKSLOW", "DEBUG", "REPEAT", "FILEERROR" and "SUSPEND" raise
// netConnSlowEx, netDebugEx, netRepeatEx, netFileEx and netSuspendEx with the text
// "<host>:<port> replied <line>". A refused, reset or closed connection, no reply in
// time, or a reply it does not know raise netConnFailEx. After "OK", "OKSLOW" and
// "DEBUG" the sent files are removed.
#pragma once

#include "yundlib.h"

class YundNet : public oManNet {
 public:
  explicit YundNet(iManSettings* settings) : settings_(settings) {}
  void send(oManParser* item, bool verbose, int32_t backoffMs) override;

  // The longest reply line taken.
  static constexpr size_t MAX_REPLY = 256;

 private:
  iManSettings* settings_;
};
