// Stand-in for the platform's manager identifier: type, number, replica, system.
// API_MAN (7) is the platform's code; the other type codes are the stand-in's.
#pragma once

#include <cstdint>

enum ManagerType : int32_t { NO_MAN = 0, EVENT_MAN = 1, DATA_MAN = 2, DRIVER_MAN = 3, API_MAN = 7 };

class ManagerIdentifier {
 public:
  constexpr ManagerIdentifier(ManagerType type = NO_MAN, int32_t number = 0, int32_t replica = 0,
                              int32_t system = 0)
      : type_(type), number_(number), replica_(replica), system_(system) {}

  constexpr ManagerType getManType() const { return type_; }
  constexpr int32_t getManNum() const { return number_; }
  constexpr int32_t getReplica() const { return replica_; }
  constexpr int32_t getSystem() const { return system_; }

  friend constexpr bool operator==(const ManagerIdentifier& a, const ManagerIdentifier& b) {
    return a.type_ == b.type_ && a.number_ == b.number_ && a.replica_ == b.replica_ && a.system_ == b.system_;
  }

 private:
  ManagerType type_;
  int32_t number_;
  int32_t replica_;
  int32_t system_;
};
