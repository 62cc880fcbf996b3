// The choice of the remote logging host among the configured ones.
#include <cstdlib>

#include "ManClock.h"
#include "ManRoot.h"
#include "dpeAnswer.h"

namespace {

// Picks a value from 0 to count-1, so count must be above 0. The seed is `timeLongLong()` divided
// by 1000, taken again at every call.
int32_t randomIndex(int32_t count) {
  std::srand(static_cast<unsigned>(timeLongLong() / 1000));
  return std::rand() % count;
}

ManRoot::HostChooser g_chooser = &randomIndex;

}  // namespace

void ManRoot::setHostChooser(HostChooser chooser) {
  // Null restores the default, so `g_chooser` is never null when it is called.
  g_chooser = chooser != nullptr ? chooser : &randomIndex;
}

void ManRoot::selectRemoteHost() {
  if (m_RemoteHosts.empty()) return;
  // Only this thread writes them.
  const CharString currentHost = tcp_RemoteHost;
  const int32_t currentPort = tcp_RemotePort;
  bool setAside = false;
  CharString asideHost;
  int32_t asidePort = 0;
  // The current host is taken out of the candidates. For example, with hosts [a, b, c] and b
  // current, the candidates are [a, c], the chooser gets 2, and b is put back last, giving [a, c,
  // b].
  if (m_RemoteHosts.size() > 1 && !currentHost.isEmpty()) {
    for (size_t i = 0; i < m_RemoteHosts.size(); ++i) {
      if (m_RemoteHosts[i] == currentHost && m_RemotePorts[i] == currentPort) {
        asideHost = m_RemoteHosts[i];
        asidePort = m_RemotePorts[i];
        m_RemoteHosts.erase(m_RemoteHosts.begin() + static_cast<std::ptrdiff_t>(i));
        m_RemotePorts.erase(m_RemotePorts.begin() + static_cast<std::ptrdiff_t>(i));
        setAside = true;
        break;
      }
    }
  }
  const int32_t count = static_cast<int32_t>(m_RemoteHosts.size());
  // With one candidate there is no draw. A single configured host is never set aside, so it is
  // chosen again.
  const int32_t index = count == 1 ? 0 : g_chooser(count);
  // The current host goes back as the last candidate, even when the write fails.
  struct PutBack {
    ManRoot& root;
    bool due;
    // Refers to `asideHost`, which is declared earlier and so is destroyed after `putBack`.
    const CharString& host;
    int32_t port;
    ~PutBack() {
      if (!due) return;
      root.m_RemoteHosts.push_back(host);
      root.m_RemotePorts.push_back(port);
    }
  } putBack{*this, setAside, asideHost, asidePort};
  setRemoteHost(index);
}

void ManRoot::setRemoteHost(int32_t index) {
  // An index outside the list does nothing.
  if (m_RemoteHosts.empty() || index < 0 || index >= static_cast<int32_t>(m_RemoteHosts.size())) return;
  const CharString host = m_RemoteHosts[index];
  const int32_t port = m_RemotePorts[index];
  // The plug-in switches before the elements are written, so a failed write leaves it already on
  // the new host.
  useRemote(host, port);
  dpeAnswer::dpeSetValue(dpeGetPath("Settings.tcp_RemoteHost"), host.c_str());
  dpeAnswer::dpeSetValue(dpeGetPath("Settings.tcp_RemotePort"), static_cast<int>(port));
}
