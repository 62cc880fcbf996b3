#ifndef ZAVO_RBAC_CURLWRAPPER_H
#define ZAVO_RBAC_CURLWRAPPER_H

#include <list>
#include <map>
#include <string>

#include "AuthenticationFailure.h"

namespace RBAC {
namespace CurlWrapper {

// Field name to value, each value already in its final escaped form.
typedef std::map<std::string, std::string> RequestForm;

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
