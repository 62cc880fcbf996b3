#ifndef ZAVO_SERIALIZER_SERIALIZEREXCEPTION_H
#define ZAVO_SERIALIZER_SERIALIZEREXCEPTION_H

#include <stdexcept>
#include <string>

namespace Zavo {
namespace Serializer {

// Every failure of the serializer library.
class SerializerException : public std::runtime_error {
 public:
  explicit SerializerException(const std::string& message) : std::runtime_error(message) {}
  ~SerializerException() override = default;

  // Formats the message printf-style (never cut: the buffer grows to fit) and throws it.
  [[noreturn]] static void throwError(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace Serializer
}  // namespace Zavo

#endif
