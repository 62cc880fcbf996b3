/*
 * Keeps one process-wide ServerSettings behind a mutex. get returns a copy, so callers work on a
 * consistent snapshot even if set replaces the settings afterwards.
 */
#include "ServerSettings.h"

#include <mutex>

namespace RBAC {

namespace {

std::mutex settingsMutex;

ServerSettings& current() {
  static ServerSettings settings;
  return settings;
}

std::string url(const ServerSettings& settings, const std::string& host) {
  return "https://" + host + ":" + std::to_string(settings.port) + settings.path;
}

}  // namespace

ServerSettings ServerSettings::get() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return current();
}

void ServerSettings::set(const ServerSettings& settings) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  current() = settings;
}

std::list<std::string> workServers() {
  const ServerSettings settings = ServerSettings::get();
  std::list<std::string> servers;
  for (const std::string& host : settings.workHosts) servers.push_back(url(settings, host));
  return servers;
}

std::list<std::string> testServers() {
  const ServerSettings settings = ServerSettings::get();
  return {url(settings, settings.testHost)};
}

}  // namespace RBAC
