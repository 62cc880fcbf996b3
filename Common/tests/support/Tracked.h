#ifndef COMMON_TESTS_SUPPORT_TRACKED_H
#define COMMON_TESTS_SUPPORT_TRACKED_H

#include <vector>

// An element that records its id in a shared list when it is deleted, so that
// tests see what an owning container deleted and in which order.
class Tracked {
 public:
  Tracked(std::vector<int>& deleted, int id) : deleted_(deleted), id_(id) {}
  virtual ~Tracked() { deleted_.push_back(id_); }
  int id() const { return id_; }

 private:
  std::vector<int>& deleted_;
  int id_;
};

#endif
