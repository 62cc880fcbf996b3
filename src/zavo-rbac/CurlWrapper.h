#ifndef ZAVO_RBAC_CURLWRAPPER_H
#define ZAVO_RBAC_CURLWRAPPER_H

#include <atomic>
#include <list>
#include <map>
#include <string>

#include "AuthenticationFailure.h"

namespace RBAC {
namespace CurlWrapper {

// Field name to value, each value already in its final escaped form.
typedef std::map<std::string, std::string> RequestForm;

// Header and body of a reply are each read up to this many bytes; a larger reply fails its server.
const size_t REPLY_LIMIT = 64 * 1024;

// While it lives, the requests of the constructing thread end within about a second once the flag is set:
// the transfer under way is aborted and no further server is tried. The flag must outlive the scope.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>& stop);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Posts the form to the servers, in shuffled order, until one answers; header and body of that answer.
// Throws AuthenticationFailure when no server answers or the answer is not 200.
void curlRequest(const std::list<std::string>& servers, const RequestForm& form, std::string& header,
                 std::string& body);
void curlRequest(const std::list<std::string>& servers, const std::string& form, std::string& header,
                 std::string& body);

// libcurl's URL escaping of the whole text.
std::string urlEncode(const std::string& text);

// For tests: the source whose lowest bit decides each server's place in the shuffle (default rand).
void setRandomSource(int (*source)());

}  // namespace CurlWrapper
}  // namespace RBAC

#endif
