/*
 * Checks the text protocol for requests read from one line and for values written back as text.
 * parseRequestLine turns a line into a LineRequest holding a verb, a device, a property and tagged
 * values. On a bad line it throws LineError, whose message is the exact reason. formatLineData
 * writes a kivData as blank-separated tag=type:value fields, and escapedLineText shortens and
 * escapes text. Each parsed line is fed back through formatLineData, so a change on either side
 * shows up in the expected strings.
 */
#include "LineProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every good line names device Boiler and property Temperature, so only the verb and the values
// vary. Blanks around the line are dropped, as the sub case shows.
TEST(LineProtocol, ReadsRequestsAndTheirValues) {
  const struct {
    const char* line;
    LineRequest::Verb verb;
    // This is the canonical form, not the input: hexadecimal numbers come back in decimal (0x1p4
    // as 16). String escapes return with uppercase hex digits, and printable ones come back as the
    // plain character.
    const char* values;  // as formatted back
  } cases[] = {
      {"get Boiler Temperature", LineRequest::Get, ""},
      {"  sub Boiler Temperature  ", LineRequest::Sub, ""},
      {"unsub Boiler Temperature", LineRequest::Unsub, ""},
      {"set Boiler Temperature value=double:68.5", LineRequest::Set, "value=double:68.5"},
      {"set Boiler Temperature a=bool:true b=byte:-128 c=short:32767 d=int:-2147483648 e=long:9223372036854775807 "
       "f=float:1.5 g=string:\"say \\\"hi\\\" \\\\ now\"",
       LineRequest::Set,
       "a=bool:true b=byte:-128 c=short:32767 d=int:-2147483648 e=long:9223372036854775807 f=float:1.5 "
       "g=string:\"say \\\"hi\\\" \\\\ now\""},
      {"set Boiler Temperature s=string:\"\"", LineRequest::Set, "s=string:\"\""},
      // Numbers in C notation: hexadecimal too, a subnormal, a float text that rounds to the
      // largest float.
      {"set Boiler Temperature a=double:0x1p4 b=double:-0x1.8p-1 c=float:0x1p-3 d=double:4.9e-324 "
       "e=float:3.4028235e38",
       LineRequest::Set,
       "a=double:16 b=double:-0.75 c=float:0.125 d=double:4.9406564584124654e-324 "
       "e=float:3.4028234663852886e+38"},
      {"set Boiler Temperature s=string:\"\\xe9\xE9\\x41\"", LineRequest::Set, "s=string:\"\\xE9\\xE9A\""},
  };
  for (const auto& c : cases) {
    const LineRequest request = parseRequestLine(c.line);
    EXPECT_EQ(request.verb, c.verb) << c.line;
    EXPECT_EQ(request.device, "Boiler") << c.line;
    EXPECT_EQ(request.property, "Temperature") << c.line;
    // An empty expectation means the request carried no values.
    EXPECT_EQ(formatLineData(request.values), c.values) << c.line;
  }
}

// The expected texts are compared whole, so rewording a message in the parser breaks these cases.
TEST(LineProtocol, RefusesBadLinesWithTheirReason) {
  const struct {
    // A std::string so that lines can be built from lengths: a device of 129 characters, and a
    // line whose property alone holds kLineMaxLength characters.
    std::string line;
    const char* error;
  } cases[] = {
      {"", "empty line"},
      {"   ", "empty line"},
      {"put Boiler Temperature", "unknown command put"},
      {"get Boiler", "missing property"},
      {"get Boiler Temperature extra", "unexpected text after the property"},
      {"get Bo\x01iler Temperature", "bad character in device"},
      {"set Boiler Temperature", "missing tag=type:value"},
      {"set Boiler Temperature value", "missing '=' after tag"},
      {"set Boiler Temperature value=double", "missing ':' after type"},
      {"set Boiler Temperature =double:1", "empty tag"},
      {"set Boiler Temperature value=real:1", "unknown type real"},
      {"set Boiler Temperature value=double:abc", "not a number: abc"},
      {"set Boiler Temperature value=double:nan", "not a number: nan"},
      {"set Boiler Temperature value=double:inf", "not a number: inf"},
      {"set Boiler Temperature value=double:0x", "not a number: 0x"},
      {"set Boiler Temperature value=double:1,5", "not a number: 1,5"},
      {"set Boiler Temperature value=float:1e39", "float value out of range"},
      {"set Boiler Temperature value=float:1e-50", "float value out of range"},
      {"set Boiler Temperature value=double:1e999", "double value out of range"},
      {"set Boiler Temperature value=double:-0x1p1024", "double value out of range"},
      {"set Boiler Temperature value=double:1e-400", "double value out of range"},
      {"set Boiler Temperature value=byte:128", "integer out of range"},
      {"set Boiler Temperature value=int:2147483648", "integer out of range"},
      {"set Boiler Temperature value=long:99999999999999999999", "integer out of range"},
      {"set Boiler Temperature value=int:1x", "not an integer: 1x"},
      {"set Boiler Temperature value=bool:yes", "bool value is true or false"},
      {"set Boiler Temperature value=string:abc", "string value in double quotes"},
      {"set Boiler Temperature value=string:\"abc", "string without its closing quote"},
      {"set Boiler Temperature value=string:\"a\\nb\"", "unknown escape in a string"},
      {"set Boiler Temperature value=string:\"a\\x4\"", "\\x takes two hex digits"},
      {"set Boiler Temperature value=string:\"a\\x00\"", "zero byte in a string"},
      {"set Boiler Temperature value=string:\"a\tb\"", "control character in a string"},
      {"set Boiler Temperature value=string:\"a\"b", "blank expected after a string"},
      {"set Boiler Temperature v=int:1 v=int:2", "tag v given twice"},
      {"get " + std::string(129, 'd') + " Temperature", "device too long"},
      {"get Boiler " + std::string(kLineMaxLength, 'p'), "line too long"},
  };
  for (const auto& c : cases) {
    try {
      parseRequestLine(c.line);
      // Reached only when the line was accepted; any exception other than LineError escapes and
      // fails the test as well.
      ADD_FAILURE() << "taken: " << c.line;
    } catch (const LineError& ex) {
      EXPECT_STREQ(ex.what(), c.error) << c.line;
    }
  }
}

TEST(LineProtocol, FormatsEveryValueTypeAndEscapesTexts) {
  kivData data;
  // Arrays inserted with a count come out as type[] fields with bracketed, comma-separated items.
  const int32_t ints[] = {1, -2};
  const double doubles[] = {0.5, 1e300};
  const char* texts[] = {"a b", "\x01\xE9"};
  const bool bits[] = {true, false};
  data.insert("n", ints, 2);
  data.insert("d", doubles, 2);
  data.insert("s", texts, 2);
  data.insert("b", bits, 2);
  data.insert("t", "line\nend");
  // Doubles are written with up to 17 significant digits, so 1e300 comes out as
  // 1.0000000000000001e+300 while 0.5 stays short. A newline inside a string is written as \x0A.
  EXPECT_EQ(formatLineData(data),
            "n=int[]:[1,-2] d=double[]:[0.5,1.0000000000000001e+300] s=string[]:[\"a b\",\"\\x01\\xE9\"] "
            "b=bool[]:[true,false] t=string:\"line\\x0Aend\"");
  // The limit counts input bytes: "a b", the escaped byte and two x make 6, and the rest of the 70
  // x are replaced by "...".
  EXPECT_EQ(escapedLineText("a b\x7F" + std::string(70, 'x'), 6), "a b\\x7Fxx...");
}

}  // namespace
