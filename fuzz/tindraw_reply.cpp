// The alarm library's judgement of a broker's reply, over any bytes a broker
// may send (at most one read buffer of them).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jms_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kReplySize = 512;
  char reply[kReplySize + 1];
  const size_t length = size < kReplySize ? size : kReplySize;
  if (length > 0) std::memcpy(reply, data, length);
  jms_judge_reply(reply, length);
  return 0;
}
