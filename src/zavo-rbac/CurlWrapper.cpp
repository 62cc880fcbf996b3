/*
 * Posts a form to a list of servers tried in random order, returning the header and body of the
 * first transfer libcurl completes. The field overload joins the form's name=value pairs with '&'
 * and forwards to the text overload, which sets up libcurl once and reuses one easy handle for
 * every attempt. It shuffles the servers and tries each until one succeeds or the stop flag is
 * set, throwing AuthenticationFailure if none answers or the status is not 200. StopScope installs
 * a per-thread stop flag, which is read when a request starts and polled during transfers, and
 * setRandomSource replaces the function that orders the servers.
 */
#include "CurlWrapper.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "RbacLog.h"
#include "SecretText.h"
#include "ServerSettings.h"

namespace RBAC {
namespace CurlWrapper {

namespace {

RBAC_UNIT_LOGGER();

// Atomic, so setRandomSource on one thread and a shuffle on another do not race.
std::atomic<int (*)()> randomSource(&std::rand);

// The stop flag of the calling thread's StopScope, if any.
thread_local const std::atomic<bool>* stopFlag = nullptr;

struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Once per process: libcurl's global state is not safe to set up or tear down while other threads run.
void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) throw std::runtime_error("curl_global_init failed");
  });
}

// Header or body of one reply, read up to REPLY_LIMIT.
struct ReplyText {
  std::string text;
  bool tooLarge = false;
};

// A return other than size * count ends the transfer with a write error.
size_t appendToText(char* data, size_t size, size_t count, void* reply) {
  ReplyText& target = *static_cast<ReplyText*>(reply);
  const size_t length = size * count;
  // Written as a subtraction so the sum cannot overflow, since text never grows past REPLY_LIMIT.
  if (length > REPLY_LIMIT - target.text.size()) {
    target.tooLarge = true;
    return 0;
  }
  try {
    target.text.append(data, length);
  } catch (...) {
    return 0;
  }
  return length;
}

bool stopRequested(const std::atomic<bool>* stop) {
  return stop != nullptr && *stop;
}

// libcurl calls it about once a second even while nothing arrives; non-zero aborts the transfer.
int abortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return stopRequested(static_cast<const std::atomic<bool>*>(stop)) ? 1 : 0;
}

// Each server goes to the front on an odd draw and to the back on an even one. For A, B, C with
// draws 1, 0, 1 the order is C, A, B.
std::list<std::string> shuffle(const std::list<std::string>& servers) {
  std::list<std::string> shuffled;
  // Read once, so one shuffle uses one generator even if it is replaced meanwhile.
  int (*const source)() = randomSource;
  for (const std::string& server : servers) {
    if (source() & 1) {
      shuffled.push_front(server);
    } else {
      shuffled.push_back(server);
    }
  }
  return shuffled;
}

// One POST to one server; the libcurl result code.
CURLcode post(CURL* handle, const ServerSettings& settings, const std::string& url, const std::string& form,
              const std::atomic<bool>* stop, ReplyText& header, ReplyText& body) {
  // An empty "Expect:" removes the 100-continue header libcurl adds to POSTs.
  std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(nullptr, "Expect:"));
  if (!headers) throw std::bad_alloc();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.transferTimeoutMs));
  // Timeouts without signals, which libcurl needs when other threads run.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Progress must be on for the xferinfo callback to be called at all.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abortWhenStopped);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, stop);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &appendToText);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &header);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendToText);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  const CURLcode result = curl_easy_perform(handle);
  // The list is freed on return, so the handle must not keep pointing at it for the next attempt.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  return result;
}

}  // namespace

void curlRequest(const std::list<std::string>& servers, const RequestForm& form, std::string& header,
                 std::string& body) {
  size_t length = 0;
  // Two extra bytes per field make room for '=' and '&'. For a=1 and b=2 that is 8 bytes, for the
  // 7 of "a=1&b=2".
  for (const auto& field : form) length += field.first.size() + field.second.size() + 2;
  std::string text;
  const SecretWiper wiper(text);
  // Room for everything at once, so no stray copy of a password is left behind by a reallocation.
  text.reserve(length);
  for (const auto& field : form) {
    if (!text.empty()) text += '&';
    text += field.first;
    text += '=';
    text += field.second;
  }
  curlRequest(servers, text, header, body);
}

void curlRequest(const std::list<std::string>& servers, const std::string& form, std::string& header,
                 std::string& body) {
  initCurl();
  std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  if (!handle) throw std::bad_alloc();
  const ServerSettings settings = ServerSettings::get();

  // Taken once, from the StopScope active on the calling thread when the request starts.
  const std::atomic<bool>* const stop = stopFlag;
  bool answered = false;
  for (const std::string& url : shuffle(servers)) {
    if (stopRequested(stop)) break;
    // Fresh buffers per attempt keep a failed server's partial reply out of the result.
    ReplyText attemptHeader;
    ReplyText attemptBody;
    const CURLcode result = post(handle.get(), settings, url, form, stop, attemptHeader, attemptBody);
    if (result == CURLE_OK) {
      header.swap(attemptHeader.text);
      body.swap(attemptBody.text);
      answered = true;
      break;
    }
    if (attemptHeader.tooLarge || attemptBody.tooLarge) {
      RBAC_WARNING("Request to the server %s failed: its reply is larger than %d bytes", url.c_str(),
                   static_cast<int>(REPLY_LIMIT));
    } else {
      RBAC_WARNING("Request to the server %s failed with code %d", url.c_str(), static_cast<int>(result));
    }
  }
  // Also reached for an empty list, or when stop is set before any server answers.
  if (!answered) throw AuthenticationFailure("Can't send request to any of specified servers");

  long status = 0;
  // The handle's last transfer is the successful one, because the loop breaks right after it.
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  // The message is the header's first line, such as "HTTP/1.1 401 Unauthorized", or the whole
  // header when it holds no '\r'.
  if (status != 200) throw AuthenticationFailure(header.substr(0, header.find('\r')));
}

std::string urlEncode(const std::string& text) {
  initCurl();
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  if (escaped == nullptr) throw std::bad_alloc();
  std::string result(escaped);
  curl_free(escaped);
  return result;
}

// The previous flag is saved, so nested scopes on one thread must end in reverse order.
StopScope::StopScope(const std::atomic<bool>& stop) : previous_(stopFlag) {
  stopFlag = &stop;
}

StopScope::~StopScope() {
  stopFlag = previous_;
}

// Takes effect for every later shuffle, on all threads.
void setRandomSource(int (*source)()) {
  randomSource = source;
}

}  // namespace CurlWrapper
}  // namespace RBAC
