#ifndef ZAVO_RBAC_SERVERSETTINGS_H
#define ZAVO_RBAC_SERVERSETTINGS_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace RBAC {

// Where and how the login requests go; process-wide, set before the first login.
struct ServerSettings {
  std::vector<std::string> workHosts{"rbac-pro1", "rbac-pro2"};
  std::string testHost = "rbac-test";
  int32_t port = 8443;
  std::string path = "/rba/";
  // Certificate authorities that sign the servers' certificates; empty: libcurl's own bundle.
  std::string caFile;
  // A server that accepts and never answers must not block a login for ever.
  int32_t connectTimeoutMs = 10000;
  int32_t transferTimeoutMs = 60000;

  static ServerSettings get();
  static void set(const ServerSettings& settings);
};

// The production servers' URLs, in their order.
std::list<std::string> workServers();
// The test server's URL.
std::list<std::string> testServers();

}  // namespace RBAC

#endif
