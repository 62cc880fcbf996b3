#ifndef ZAVO_UTIL_PROPERTIES_H
#define ZAVO_UTIL_PROPERTIES_H

#include <map>
#include <string>
#include <vector>

namespace Zavo {
namespace Util {

// Named text settings read from a property file of "key = value" lines and "#" comments.
// Keys hold letters, digits and "-_."; values letters, digits, "-_.:/\" and blanks.
class Properties {
 public:
  // Reads the file; the first faulty line throws UtilException naming the file and the line.
  explicit Properties(const std::string& fileName);

  // True and value overwritten when the key is present; otherwise false, value untouched.
  bool getProperty(const std::string& key, std::string& value) const;
  // Stores key and value as given; an empty value removes the key. Throws UtilException on
  // a malformed key or value, leaving the properties unchanged.
  void setProperty(const std::string& key, const std::string& value);
  // All keys in ascending byte order.
  std::vector<std::string> getKeys() const;
  // "key=value\n" for every property, in key order.
  std::string toString() const;

 private:
  void parseLine(const std::string& fileName, const std::string& line, unsigned int lineNumber);

  std::map<std::string, std::string> properties_;
};

}  // namespace Util
}  // namespace Zavo

#endif
