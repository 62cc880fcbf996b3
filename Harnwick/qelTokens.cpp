#include "qelTokens.h"

#include <mutex>
#include <optional>
#include <utility>

#include "CharVar.hxx"
#include "DrvHooks.h"
#include "DynVar.hxx"
#include "ExceptionRBAC.h"
#include "ManClock.h"
#include "ManLogLines.h"
#include "kivData.h"
#include "qelConnIndex.h"
#include "qelDrvRsrce.h"

qelTokens theTokens;

namespace {

// The characters of a list of characters; any other value has none.
std::string charactersOf(const Variable& value) {
  std::string characters;
  if (value.isA() != DYNCHAR_VAR) return characters;
  const auto& list = static_cast<const DynVar&>(value);
  for (uint32_t i = 0; i < list.getNumberOfItems(); ++i) {
    characters += static_cast<const CharVar*>(list.getAt(i))->getValue();
  }
  return characters;
}

std::unique_ptr<rbacToken> userToken(const std::string& bytes, int64_t eoflife) {
  try {
    return std::make_unique<rbacToken>(reinterpret_cast<const signed char*>(bytes.data()), bytes.size(),
                                       eoflife);
  } catch (const RBAC::ExceptionRBAC& e) {
    throw rbacEx(e.getMessage().c_str());
  }
}

// How a log line names a token's address: its text when it is the text form of
// a registered connection, else its length only, since a value written without
// its address has the token's own bytes there. Takes pvssLock.
CharString shownAddress(const std::string& address) {
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    if (qelConnIndex::findText(address) >= 0) return CharString(address.c_str());
  }
  CharString length;
  length.format("<address of %zu bytes>", address.size());
  return length;
}

void logRemoved(const std::vector<std::string>& addresses) {
  if (addresses.empty() || !ManLogDetail::passes(ITYP_QELTOKEN)) return;
  for (const std::string& address : addresses) {
    log(ITYP_QELTOKEN, "RBAC user token of " + shownAddress(address) + " has been removed", true);
  }
}

}  // namespace

void qelTokens::take(const Variable& value) {
  const std::string characters = charactersOf(value);
  const size_t zero = characters.find('\0');
  const std::string address = characters.substr(0, zero);
  const std::string bytes = zero == std::string::npos ? std::string() : characters.substr(zero + 1);
  // A token's life is a duration: it runs on the steady clock.
  const int64_t now = steadyTimeMs();
  std::unique_ptr<rbacToken> holder;
  try {
    holder = userToken(bytes, now + LIFETIME_MS);
  } catch (const rbacEx& e) {
    log(WTYP_ANY, e.mess(), true);
    return;
  }
  // The summary is made while the holder is still ours: once stored, the scan may destroy it.
  std::optional<CharString> received;
  std::optional<CharString> summaryFailure;
  if (ManLogDetail::passes(ITYP_QELTOKEN)) {
    try {
      received = "RBAC user token: received for " + shownAddress(address) + "\n" + holder->toString();
    } catch (const rbacEx& e) {
      summaryFailure = CharString(e.mess());
    }
  }
  std::vector<std::string> removed;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    if (!theRsrc.m_cfgUseRbac) removed = dropExpired(now);
    std::unique_ptr<rbacToken>& entry = m_Tokens[address];
    // The new holder is in place before the former one goes.
    std::swap(entry, holder);
  }
  holder.reset();
  logRemoved(removed);
  if (received) {
    log(ITYP_QELTOKEN, *received, true);
  } else if (summaryFailure) {
    log(WTYP_ANY, *summaryFailure, true);
  }
}

std::vector<std::string> qelTokens::dropExpired(int64_t now) {
  std::vector<std::string> removed;
  for (auto it = m_Tokens.begin(); it != m_Tokens.end();) {
    if (it->second->lifetime() <= now) {
      removed.push_back(it->first);
      it = m_Tokens.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

void qelTokens::removeExpired() {
  std::vector<std::string> removed;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    removed = dropExpired(steadyTimeMs());
  }
  logRemoved(removed);
}

bool qelTokens::putToken2Kiv(const char* address, kivData& request) const {
  const int64_t now = steadyTimeMs();
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  const auto found = m_Tokens.find(address);
  if (found == m_Tokens.end()) return false;
  const rbacToken& holder = *found->second;
  if (holder.lifetime() <= now || holder.expired()) return false;
  holder.putToken2Kiv(request);
  return request.contains(rbacToken::kivTag());
}

bool qelTokens::contains(const std::string& address) const {
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  return m_Tokens.count(address) != 0;
}

size_t qelTokens::size() const {
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  return m_Tokens.size();
}

void qelTokens::clear() {
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  m_Tokens.clear();
}
