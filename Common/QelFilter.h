#ifndef COMMON_QELFILTER_H
#define COMMON_QELFILTER_H

#include <memory>
#include <mutex>

#include "ManVector.h"

// A wildcard filter of middleware addresses '<device>$<property>$<tag>'. One
// pattern text gives a pattern for the whole address and one for each of its
// three parts. A pattern is the list of texts between its '*'; an empty one
// (a null piece) matches anything. Without a pattern everything matches.
//
// `set` may run while other threads apply the filter: each set builds a new
// filter and swaps it in whole, so an apply sees the old or the new one.
class qelFilt {
 public:
  qelFilt();
  qelFilt(const qelFilt&) = delete;
  qelFilt& operator=(const qelFilt&) = delete;
  virtual ~qelFilt();

  // Replaces the whole filter; null empties it.
  void set(const char* filter);
  // The text last given to set, or null; valid until the next set.
  const char* get() const;

  // Builds one piece list from a pattern (null leaves it empty).
  static void set(pvector<char*>& pieces, const char* pattern);
  // A null text matches. One piece is compared with the whole text; more are
  // searched in order, each after the end of the previous one.
  static bool apply(const pvector<char*>& pieces, const char* text);

  bool devApply(const char* text) const;
  bool propApply(const char* text) const;
  bool tagApply(const char* text) const;
  bool refApply(const char* text) const;

 private:
  struct Patterns;

  std::shared_ptr<const Patterns> current() const;

  mutable std::mutex m_Swap;
  std::shared_ptr<const Patterns> m_Patterns;
};

#endif
